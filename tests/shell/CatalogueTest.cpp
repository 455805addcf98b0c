// Every row of the window catalogue, with the real windows behind the main bar: the action opens its
// window, the same action gives the same window again (the keyed rows: the same window for the same
// key, another for another key), and the saved window set writes the window and brings it back.
#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "foundation/ExtraData.h"
#include "foundation/LoginTypes.h"
#include "foundation/MySettings.h"
#include "gridkit/ListScreenForm.h"
#include "itemlists/ExpertLists.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "kit/widgets/GridTestKit.h"
#include "listscreens/ListScreenRows.h"
#include "messenger/MessengerCore.h"
#include "shell/MainForm.h"
#include "shell/MainFormOpeners.h"
#include "shell/PushListForm.h"
#include "shell/SavedForms.h"
#include "uikit/ChartForms.h"
#include "uikit/FormCatalogue.h"
#include "uikit/FormRegistry.h"
#include "webview/PageHosts.h"

using namespace varnok;

namespace {

class CatalogueTest : public testing::Test {
  protected:
    void SetUp() override {
        testkit::LoadStocks({{"000010", "종목1"}, {"000020", "종목2"}});
        // The administrator's condition window opens for a master only.
        ExtraDataCore().UserInfoData().UserLevel = TUserLevel::ulMaster;
        // The windows' pages are no part of this test: the windows run without a browser.
        SetPageHostFactory([](QWidget*) { return std::unique_ptr<IPageHost>(); });
    }
    void TearDown() override { delete Bar.data(); }

    TMainForm* NewBar() {
        Bar = new TMainForm(TMainFormOptions{.SwitchSessions = false});
        Bar->DelayedCall = [this](int, std::function<void()> AProc) { Queue.push_back(std::move(AProc)); };
        return Bar.data();
    }
    // Closes and frees every window but the bar.
    void CloseWindows() {
        CloseAllForms(Bar.data());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void RunQueue() {
        auto queue = std::move(Queue);
        Queue.clear();
        for (auto& proc : queue) proc();
    }

    testkit::TempBaseDir Base;
    testkit::FakeClock Clock;
    testkit::FakeDialogs Dialogs;
    QPointer<TMainForm> Bar;
    std::vector<std::function<void()>> Queue;
};

bool Contains(const TJson& AJA, const std::string& AText) {
    for (const TJson& e : AJA)
        if (e.is_string() && e.get<std::string>() == AText) return true;
    return false;
}

TEST_F(CatalogueTest, EveryRowOpensOneWindowAndTheSavedSetBringsItBack) {
    TMainForm* bar = NewBar();
    bar->show();
    const TFormCatalogue& catalogue = FormCatalogue();
    ASSERT_FALSE(catalogue.Rows().empty());
    int opened = 0;
    int charts = 0;
    int chats = 0;
    for (const TFormRow& row : catalogue.Rows()) {
        SCOPED_TRACE(row.Action);
        // The chart row shows a stock, not a key, and its window appears with the stock's candles: the
        // chart layer's own tests cover it.
        if (row.Action == kShowChartFormAction) {
            ++charts;
            continue;
        }
        // The chat row opens a channel given with its arguments, and the saved set names its windows by
        // their channel type and reopens them through the bar's briefings: the bar's tests cover it.
        if (row.Action == kShowMsgFormAction) {
            ++chats;
            continue;
        }
        ASSERT_TRUE(row.Open && row.FormIfAny && row.Holds);
        // A keyed row the bar opens has its own key; the others take the caller's.
        const std::string key = row.Keyed ? (row.Key.empty() ? std::string("k1") : row.Key) : std::string();
        ASSERT_EQ(row.FormIfAny(key), nullptr);
        auto open = [&] {
            if (row.IsBarAction()) {
                QAction* action = bar->Action(QString::fromStdString(row.Action));
                ASSERT_NE(action, nullptr) << "every row the bar can open is one of its actions";
                EXPECT_EQ(action->text().toStdString(), row.Caption);
                EXPECT_EQ(action->shortcut(), row.Shortcut);
                action->trigger();
            } else {
                EXPECT_NE(OpenCatalogueForm(row.Action, key), nullptr);
            }
        };
        open();
        QWidget* first = row.FormIfAny(key);
        ASSERT_NE(first, nullptr);
        ++opened;
        EXPECT_TRUE(first->isVisible());
        EXPECT_TRUE(row.Holds(first));
        open();
        if (row.Action == "acShowSearchStock") {
            // The keyword search opens one more window each time; FormIfAny gives the newest.
            QWidget* second = row.FormIfAny(key);
            EXPECT_NE(second, first);
            ASSERT_NE(second, nullptr);
            second->close();
            RunQueue();
            EXPECT_EQ(row.FormIfAny(key), first);
        } else {
            EXPECT_EQ(row.FormIfAny(key), first) << "the same action gives the same window";
        }
        if (row.Keyed) {
            QWidget* other = OpenCatalogueForm(row.Action, "k2");
            ASSERT_NE(other, nullptr);
            EXPECT_NE(other, first) << "another key, another window";
            EXPECT_EQ(row.FormIfAny("k2"), other);
            EXPECT_EQ(row.FormIfAny(key), first);
        }

        // The saved set: written by the first saved row that holds the window, reopened by its row.
        const TFormRow* saved = catalogue.SavedRowOf(first);
        const std::string text = SavedFormString(first);
        bar->Action("acTestCtrlShiftF8")->trigger();
        const TJson written = MySettings().OpenFormsJA();
        if (!saved) {
            EXPECT_EQ(text, "");
            EXPECT_FALSE(Contains(written, first->objectName().toStdString()));
        } else {
            // Held per key under a prefix: the prefix and the key; otherwise the window's name.
            const bool prefixed = saved->Keyed && saved->SavedName.back() == '_';
            EXPECT_EQ(text, prefixed ? saved->SavedName + key : first->objectName().toStdString());
            EXPECT_TRUE(Contains(written, text)) << written.dump();
        }
        CloseWindows();
        ASSERT_EQ(row.FormIfAny(key), nullptr);
        bar->Action("acTestCtrlShiftF7")->trigger();
        RunQueue();
        if (saved && saved->Reopen && (saved == &row || saved->Keyed))
            EXPECT_NE(row.FormIfAny(key), nullptr) << "reopened from " << written.dump();
        else
            EXPECT_EQ(row.FormIfAny(key), nullptr) << "not reopened: " << written.dump();
        CloseWindows();
    }
    EXPECT_EQ(charts, 1);
    EXPECT_EQ(chats, 1);
    EXPECT_EQ(opened + charts + chats, static_cast<int>(catalogue.Rows().size()));
}

// A user who follows several partners: a partner's stock compression and chat come back for that
// partner, and the name an earlier version saved for a partner's stock compression reopens the
// user's own, which shows the first partner.
TEST_F(CatalogueTest, APartnersWindowsComeBackForThatPartnerAmongSeveral) {
    ExtraDataCore().UserInfoData().ExpId = "e1,e2";
    ExpertExItems().FromJA(
        TJson::array({{"e1", "나파트", "icon1", "c1", "회사1"}, {"e2", "가파트", "icon2", "c1", "회사1"}}));
    TMainForm* bar = NewBar();
    bar->show();
    OpenCatalogueForm(kShowPartnerStockCompAction, "e2");
    const TCPExpertData chat = TCPExpertData::Create("", "e2", "가파트", "", "icon2");
    ShowMsgForm(false, TMessengerMsgType::mtExpert, chat);
    ASSERT_TRUE(IsMsgFormShowing(chat));
    bar->Action("acTestCtrlShiftF8")->trigger();
    EXPECT_EQ(MySettings().OpenFormsJA(), TJson::array({"PartnerStockCompForm_e2", "MsgForm_1_e2"}));
    CloseWindows();

    bar->Action("acTestCtrlShiftF7")->trigger();
    RunQueue();
    const QWidget* comp = CatalogueFormIfAny(kShowPartnerStockCompAction, "e2");
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->windowTitle(), "종목압축-가파트 파트너");
    EXPECT_TRUE(IsMsgFormShowing(chat));
    CloseWindows();

    MySettings().OpenFormsJA() = TJson::array({"StockCompForm"});
    bar->Action("acTestCtrlShiftF7")->trigger();
    RunQueue();
    const QWidget* own = CatalogueFormIfAny("acShowStockComp");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->windowTitle(), "종목압축-나파트 파트너");
}

TEST_F(CatalogueTest, ARowReplacesTheBarsPlaceholderAndAMissingRowOpensNothing) {
    testkit::LogCapture log;
    EXPECT_EQ(OpenCatalogueForm("acShowNoSuchForm", "000010"), nullptr);
    EXPECT_EQ(CatalogueFormIfAny("acShowNoSuchForm", "000010"), nullptr);
    // A window still to come (a row that opens nothing): the bar shows its action, which logs.
    TFormRow placeholder = *FormCatalogue().Row("acShowSimplorOrder");
    placeholder.Open = nullptr;
    FormCatalogue().Add(std::move(placeholder));
    TMainForm* bar = NewBar();
    ASSERT_NE(bar->Action("acShowSimplorOrder"), nullptr);
    bar->Action("acShowSimplorOrder")->trigger();
    EXPECT_EQ(log.Count("MainForm|acShowSimplorOrder|no window"), 1);
    delete bar;

    // Its layer adds a row: the next bar takes caption and shortcut from the row and opens it, and
    // the saved set writes and reopens it.
    FormCatalogue().Add(OneFormRow<TPushListForm>(TFormRow{.Action = "acShowSimplorOrder",
                                                           .Caption = "키워드 검색 목록",
                                                           .Shortcut = QKeySequence(Qt::SHIFT | Qt::Key_F10),
                                                           .SavedName = "PushListForm"},
                                                  [](TPushListForm* AForm) { AForm->ShowForm(); }));
    bar = NewBar();
    bar->show();
    EXPECT_EQ(bar->Action("acShowSimplorOrder")->text(), QStringLiteral("키워드 검색 목록"));
    bar->Action("acShowSimplorOrder")->trigger();
    QWidget* form = CatalogueFormIfAny("acShowSimplorOrder");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(SavedFormStep("pushlistform"),
              (TSavedFormStep{TSavedFormStep::skAction, "acShowSimplorOrder", "", 0}));
    EXPECT_EQ(log.Count("MainForm|acShowSimplorOrder|no window"), 1);
}

}  // namespace
