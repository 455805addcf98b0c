// The window catalogue below the window layers: the keyed holder keeps one window per key and never
// hands out one that closes, and a stock's chart opens through the catalogue's chart row, or is
// logged while there is none.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <string>
#include <vector>

#include "kit/Kit.h"
#include "uikit/ChartForms.h"
#include "uikit/FormCatalogue.h"

namespace varnok {

// A window of a higher layer, made per key, that can be closing while not yet freed.
class TKeyedProbeForm : public QWidget {
  public:
    TKeyedProbeForm(QWidget* AParent, const std::string& AKey) : QWidget(AParent) {
        setObjectName(QString::fromStdString("Probe_" + AKey));
    }
    bool IsClosing() const { return Closing; }
    bool Closing = false;
};

// A window whose stores must be made before the first of its kind, so that they end after it.
class TPreparedProbeForm : public QWidget {
  public:
    TPreparedProbeForm() { Order().push_back("window"); }
    static void PrepareContext() {
        if (!ContextExisting<TProbeStore>()) Order().push_back("store");
        ContextOwned<TProbeStore>();
    }
    struct TProbeStore {};
    static std::vector<std::string>& Order() {
        static std::vector<std::string> order;
        return order;
    }
};

}  // namespace varnok

using namespace varnok;

namespace {

TFormRow ProbeRow() {
    return KeyedFormRow<TKeyedProbeForm>(
        TFormRow{.Action = kShowChartFormAction, .SavedName = "Probe_"},
        [](TKeyedProbeForm* AForm, const std::string&, const TJson&) { AForm->show(); });
}

TEST(FormCatalogueTest, AKeyedRowKeepsOneWindowPerKeyAndNeverHandsOutAClosingOne) {
    FormCatalogue().Add(ProbeRow());
    QWidget* a = OpenCatalogueForm(kShowChartFormAction, "005930");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(OpenCatalogueForm(kShowChartFormAction, "005930"), a);
    QWidget* b = OpenCatalogueForm(kShowChartFormAction, "000660");
    EXPECT_NE(b, a);
    EXPECT_EQ(KeyedForms<TKeyedProbeForm>().Count(), 2);

    // Closing but not yet freed: neither found nor handed out; the key gets a new window.
    QPointer<QWidget> closing(a);
    static_cast<TKeyedProbeForm*>(a)->Closing = true;
    EXPECT_EQ(CatalogueFormIfAny(kShowChartFormAction, "005930"), nullptr);
    QWidget* again = OpenCatalogueForm(kShowChartFormAction, "005930");
    EXPECT_NE(again, a);
    EXPECT_TRUE(FormCatalogue().Row(kShowChartFormAction)->Holds(a)) << "still held until freed";
    EXPECT_EQ(KeyedForms<TKeyedProbeForm>().Keys(), (std::vector<std::string>{"000660", "005930"}));
    // Freed windows leave by themselves; the rest go with the context.
    delete b;
    EXPECT_EQ(CatalogueFormIfAny(kShowChartFormAction, "000660"), nullptr);
    EXPECT_EQ(KeyedForms<TKeyedProbeForm>().Count(), 1);
    EXPECT_FALSE(closing.isNull());

    // Saved names: the prefix with regard to case and a key after it.
    std::string key;
    EXPECT_EQ(FormCatalogue().SavedRowFor("Probe_005930", &key), FormCatalogue().Row(kShowChartFormAction));
    EXPECT_EQ(key, "005930");
    EXPECT_EQ(FormCatalogue().SavedRowFor("probe_005930"), nullptr);
    EXPECT_EQ(FormCatalogue().SavedRowFor("Probe_"), nullptr) << "no key";
    EXPECT_EQ(FormCatalogue().SavedRowOf(again), FormCatalogue().Row(kShowChartFormAction));
    // Written as the prefix and the key the window is held under, whatever its name; the window whose
    // key went to another is written as nothing.
    again->setObjectName("Renamed");
    EXPECT_EQ(FormCatalogue().SavedString(again), "Probe_005930");
    EXPECT_EQ(FormCatalogue().SavedString(a), "");
}

// The bar's rows over one keyed holder (an order screen per type, a board per letter): each opens and
// finds its own key and holds only the windows made for it, a closing one too.
TEST(FormCatalogueTest, RowsForOneKeyEachShareTheKeyedHolder) {
    const auto row = [](const char* AAction, const std::string& AKey) {
        return KeyFormRow<TKeyedProbeForm>(
            TFormRow{.Action = AAction, .Caption = AAction, .SavedName = "Probe_" + AKey}, AKey,
            [AKey] {
                return KeyedForm<TKeyedProbeForm>(AKey,
                                                  [AKey] { return new TKeyedProbeForm(nullptr, AKey); });
            },
            [](TKeyedProbeForm* AForm) { AForm->show(); });
    };
    FormCatalogue().Add(row("acA", "A"));
    FormCatalogue().Add(row("acB", "B"));
    const TFormRow& a = *FormCatalogue().Row("acA");
    const TFormRow& b = *FormCatalogue().Row("acB");
    EXPECT_TRUE(a.IsBarAction());
    QWidget* boardA = OpenCatalogueForm("acA");
    QWidget* boardB = OpenCatalogueForm("acB");
    ASSERT_NE(boardA, nullptr);
    EXPECT_NE(boardA, boardB);
    EXPECT_EQ(OpenCatalogueForm("acA", "B"), boardA) << "a bar row opens its own key";
    EXPECT_EQ(KeyedForms<TKeyedProbeForm>().Keys(), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(a.Holds(boardA));
    EXPECT_FALSE(a.Holds(boardB));
    EXPECT_EQ(FormCatalogue().SavedString(boardB), "Probe_B");

    // Closing: not found, a new window takes the key, the closing one is still the row's until freed.
    static_cast<TKeyedProbeForm*>(boardA)->Closing = true;
    EXPECT_EQ(a.FormIfAny(""), nullptr);
    QWidget* again = OpenCatalogueForm("acA");
    EXPECT_NE(again, boardA);
    EXPECT_TRUE(a.Holds(boardA));
    EXPECT_TRUE(a.Holds(again));
    EXPECT_FALSE(b.Holds(boardA));
    delete boardA;
    EXPECT_EQ(a.FormIfAny(""), again);
}

// The keyword search's windows: one more per request under the first free name, counted until
// freed; the newest that shows is the one found.
TEST(FormCatalogueTest, NumberedWindowsTakeTheFirstFreeNameAndTheNewestShowingIsFound) {
    TNumberedFormHolder<QWidget>& holder = NumberedForms<QWidget>();
    std::vector<QPointer<QWidget>> made;
    for (int i = 0; i < 3; ++i) {
        const std::string name = holder.FreeName("Search");
        auto* form = new QWidget();
        form->setObjectName(QString::fromStdString(name));
        holder.Adopt(name, form);
        made.emplace_back(form);
    }
    EXPECT_EQ(made[1]->objectName(), "Search_1");
    EXPECT_EQ(made[2]->objectName(), "Search_2");
    EXPECT_EQ(holder.Count(), 3);
    EXPECT_EQ(holder.NewestIfAny(), nullptr) << "none shows";
    made[0]->show();
    made[1]->show();
    EXPECT_EQ(holder.NewestIfAny(), made[1].data());
    delete made[1].data();
    EXPECT_EQ(holder.NewestIfAny(), made[0].data());
    EXPECT_EQ(holder.Count(), 2);
    EXPECT_EQ(holder.FreeName("Search"), "Search_1") << "a freed window's name is free again";
    EXPECT_TRUE(holder.Holds(made[2].data()));
    holder.FreeAll();
    EXPECT_TRUE(made[0].isNull() && made[2].isNull());
}

// A window's popup: made once, given back while it lives, made anew once something else freed it;
// FreeLater lets the running event return first.
TEST(FormCatalogueTest, APopupSlotMakesOnceAndForgetsWhatWasFreed) {
    TFormSlot<QWidget> slot;
    int made = 0;
    const auto make = [&made] {
        ++made;
        return new QWidget();
    };
    QWidget* popup = slot.Get(make);
    EXPECT_EQ(slot.Get(make), popup);
    EXPECT_EQ(made, 1);
    delete popup;
    EXPECT_EQ(slot.IfAny(), nullptr);
    QPointer<QWidget> second = slot.Get(make);
    EXPECT_EQ(made, 2);
    slot.FreeLater();
    EXPECT_EQ(slot.IfAny(), nullptr);
    EXPECT_FALSE(second.isNull()) << "not before the event returns";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    // Released (the popup's own destructor tells its window), it is neither handed out nor freed again.
    QPointer<QWidget> third = slot.Get(make);
    EXPECT_EQ(slot.Release(), third.data());
    EXPECT_EQ(slot.IfAny(), nullptr);
    slot.Free();
    EXPECT_FALSE(third.isNull());
    delete third.data();
}

// What a window's class prepares is made before the first window, whichever holder makes it.
TEST(FormCatalogueTest, StoresArePreparedBeforeTheFirstWindow) {
    TPreparedProbeForm::Order().clear();
    OneForm<TPreparedProbeForm>();
    FreeOneForm<TPreparedProbeForm>();
    OneForm<TPreparedProbeForm>();
    EXPECT_EQ(TPreparedProbeForm::Order(), (std::vector<std::string>{"store", "window", "window"}));
}

TEST(FormCatalogueTest, AStocksChartOpensByTheChartRowOrGoesToTheLogWithoutOne) {
    testkit::LogCapture log;
    ShowChartForm("005930");
    EXPECT_EQ(log.Count("ShowChartForm|005930"), 1);

    FormCatalogue().Add(ProbeRow());
    ShowChartForm("000660");
    EXPECT_EQ(log.Count("ShowChartForm|000660"), 0);
    QWidget* chart = CatalogueFormIfAny(kShowChartFormAction, "000660");
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->isVisible());
}

}  // namespace
