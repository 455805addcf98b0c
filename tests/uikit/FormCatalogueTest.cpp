// The window catalogue below the window layers: the keyed holder keeps one window per key and never
// hands out one that closes, and a stock's chart opens through the catalogue's chart row, or is
// logged while there is none.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <string>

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
    EXPECT_EQ(FindCatalogueForm(kShowChartFormAction, "005930"), nullptr);
    QWidget* again = OpenCatalogueForm(kShowChartFormAction, "005930");
    EXPECT_NE(again, a);
    EXPECT_TRUE(FormCatalogue().Row(kShowChartFormAction)->Holds(a)) << "still held until freed";
    EXPECT_EQ(KeyedForms<TKeyedProbeForm>().Keys(), (std::vector<std::string>{"000660", "005930"}));
    // Freed windows leave by themselves; the rest go with the context.
    delete b;
    EXPECT_EQ(FindCatalogueForm(kShowChartFormAction, "000660"), nullptr);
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

TEST(FormCatalogueTest, AStocksChartOpensByTheChartRowOrGoesToTheLogWithoutOne) {
    testkit::LogCapture log;
    ShowChartForm("005930");
    EXPECT_EQ(log.Count("ShowChartForm|005930"), 1);

    FormCatalogue().Add(ProbeRow());
    ShowChartForm("000660");
    EXPECT_EQ(log.Count("ShowChartForm|000660"), 0);
    QWidget* chart = FindCatalogueForm(kShowChartFormAction, "000660");
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->isVisible());
}

}  // namespace
