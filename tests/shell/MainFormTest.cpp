// The main bar offscreen, with the real stores fed by messages, the catalogue's real windows (their
// pages left out), recorders for the stock charts, the chats and a partner's windows, and a queue in
// place of the delayed calls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datastore/StockItems.h"
#include "foundation/Events.h"
#include "foundation/ExtraData.h"
#include "foundation/FileReplace.h"
#include "foundation/LoginTypes.h"
#include "foundation/MakerSite.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/Utils.h"
#include "gridkit/ListScreenForm.h"
#include "gridkit/StockCodeBox.h"
#include "gridkit/StockListForm.h"
#include "itemlists/ExpertLists.h"
#include "itemlists/KWFilterLists.h"
#include "kit/DataServerControl.h"
#include "kit/FakeScreenSession.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "kit/widgets/ChartRowRecorder.h"
#include "kit/widgets/GridTestKit.h"
#include "listscreens/HPriceForm.h"
#include "listscreens/ListScreenRows.h"
#include "listscreens/RankLogicForm.h"
#include "listscreens/SPLogicForm.h"
#include "listscreens/StockScoreForm.h"
#include "listscreens/StockThemeForm.h"
#include "listscreens/VPLogicForm.h"
#include "messenger/MessengerCore.h"
#include "msgforms/MsgForm.h"
#include "sessions/ClientCore.h"
#include "sessions/JOClientCore.h"
#include "sessions/JOProtocols.h"
#include "sessions/ProtoClient.h"
#include "shell/MainForm.h"
#include "shell/MainFormOpeners.h"
#include "shell/MenusForm.h"
#include "shell/MyPageForm.h"
#include "shell/PushListForm.h"
#include "shell/PushNoticeForm.h"
#include "shell/SavedForms.h"
#include "trading/BrokerConnectForm.h"
#include "trading/TorvTradingForm.h"
#include "uikit/FormCatalogue.h"
#include "uikit/FormRegistry.h"
#include "uikit/MainBar.h"
#include "uikit/Toast.h"
#include "webview/PageHosts.h"

using namespace varnok;

namespace {

// The chat windows as the bar sees them: the catalogue's chat row, which records each window asked for
// ("type:company:expert") and whose windows show while Showing is set; what it holds and how the saved
// window set names and reopens its windows stay the real row's.
class ChatRowRecorder {
  public:
    ChatRowRecorder() {
        TFormRow row = *FormCatalogue().Row(kShowMsgFormAction);
        row.Open = [state = FState](const std::string& AKey, const TJson& AArgs) -> QWidget* {
            TCPExpertData data;
            data.FromJA(AArgs.value("Data", TJson::array()));
            state->Shown.push_back(std::to_string(AArgs.value("MsgType", -1)) + ":" + data.CpId + ":" +
                                   data.ExpId);
            state->Keys.push_back(AKey);
            return nullptr;
        };
        row.FormIfAny = [state = FState](const std::string&) -> QWidget* {
            if (!state->Showing) return nullptr;
            if (!state->Window) {
                state->Window = std::make_unique<QWidget>();
                state->Window->setAttribute(Qt::WA_DontShowOnScreen);
                state->Window->show();
            }
            return state->Window.get();
        };
        FormCatalogue().Add(std::move(row));
    }

  private:
    struct TState {
        std::vector<std::string> Shown;
        std::vector<std::string> Keys;
        bool Showing = false;
        std::unique_ptr<QWidget> Window;
    };
    std::shared_ptr<TState> FState = std::make_shared<TState>();

  public:
    std::vector<std::string>& Shown = FState->Shown;
    std::vector<std::string>& Keys = FState->Keys;
    bool& Showing = FState->Showing;
};

class MainFormTest : public testing::Test {
  protected:
    void SetUp() override {
        SetShellOpenHandler([this](const std::string& AText) { Links.push_back(AText); });
        SetPlaySoundHook([this](const std::string& AFile) { Sounds.push_back(AFile); });
        std::vector<testkit::TestStock> stocks;
        for (int i = 1; i <= 25; ++i) stocks.push_back({Code(i * 10), "종목" + std::to_string(i)});
        testkit::LoadStocks(stocks);
        // The windows the bar opens are the catalogue's own; their pages are no part of these tests.
        SetPageHostFactory([](QWidget*) { return std::unique_ptr<IPageHost>(); });
        // A partner's windows: their rows record what the bar asks for.
        const std::pair<const char*, std::string> partnerRows[] = {{kShowTopPicksAction, "TopPicks"},
                                                                   {kShowPartnerStockCompAction, "StockComp"},
                                                                   {kShowKWFilterStockAction, "KWFilter"}};
        for (const auto& partnerRow : partnerRows) {
            TFormRow row = *FormCatalogue().Row(partnerRow.first);
            row.Open = [this, name = partnerRow.second](const std::string& AKey,
                                                        const TJson& AArgs) -> QWidget* {
                std::string what = name + ":" + AKey;
                if (AArgs.contains("FilterId"))
                    what += ":" + std::to_string(AArgs["FilterId"].get<int32_t>()) + ":" +
                            AArgs["FilterName"].get<std::string>();
                Opened.push_back(what);
                return nullptr;
            };
            FormCatalogue().Add(std::move(row));
        }
    }
    void TearDown() override {
        delete Bar.data();
        SetPlaySoundHook(nullptr);
        SetShellOpenHandler(nullptr);
    }

    TMainForm* NewBar() {
        Bar = new TMainForm(TMainFormOptions{.SwitchSessions = false});
        Bar->DelayedCall = [this](int AMs, std::function<void()> AProc) {
            Queue.push_back({AMs, std::move(AProc)});
        };
        return Bar.data();
    }
    void RunQueue() {
        auto queue = std::move(Queue);
        Queue.clear();
        for (auto& [ms, proc] : queue) proc();
    }
    static void SetUser(const std::string& AExpId, TUserLevel ALevel = TUserLevel::ulNone) {
        ExtraDataCore().UserInfoData().UserId = "kim01";
        ExtraDataCore().UserInfoData().UserName = "김투자";
        ExtraDataCore().UserInfoData().ExpId = AExpId;
        ExtraDataCore().UserInfoData().UserLevel = ALevel;
    }
    static void SetCompany(const std::string& ACpId) {
        JOClientCore();  // keeps the company of the login answer
        TLoginResp resp;
        resp.LoginResult = TLoginResult::lrSuccess;
        resp.CpId = ACpId;
        EventBusEx().Post(nullptr, resp);
    }
    static void LoadExperts() {
        ExpertExItems().FromJA(TJson::array(
            {{"e1", "나파트", "icon1", "c1", "회사1"}, {"e2", "가파트", "icon2", "c1", "회사1"}}));
        CompanyItems().FromJA(TJson::array({{"c1", "회사1", "cpicon"}}));
    }
    // A real chat window of the channel, shown (the recorder stands in for the row's opener only).
    static void ShowChat(const std::string& AKey, TMessengerMsgType AType, const TCPExpertData& AData) {
        KeyedForms<TMsgForm>().ShowForm(AKey, MsgFormArgs(false, AType, AData));
    }
    static std::string SettingsFile() { return MySettings().FileName(); }
    static std::string Code(int I) {
        char code[7];
        std::snprintf(code, sizeof code, "%06d", I);
        return code;
    }
    static void Activate(QWidget* AWindow) {
        AWindow->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(AWindow));
    }

    testkit::TempBaseDir Base;
    testkit::FakeClock Clock;
    testkit::FakeDialogs Dialogs;
    // The recorders take the places of the rows the context started with.
    testkit::ChartRowRecorder Charts;
    ChatRowRecorder Chats;
    QPointer<TMainForm> Bar;
    std::vector<std::pair<int, std::function<void()>>> Queue;
    std::vector<std::string> Opened;
    std::vector<std::string> Links;
    std::vector<std::string> Sounds;
};

// ---- actions ------------------------------------------------------------------------------------------

TEST_F(MainFormTest, EachActionOpensItsWindowAndRaisesTheSameOneAgain) {
    TMainForm* bar = NewBar();
    bar->show();
    struct {
        const char* Action;
        std::function<QWidget*()> Window;
    } cases[] = {
        {"acShowSPLogicForm", [] { return static_cast<QWidget*>(SPLogicFormIfAny()); }},
        {"acShowVPLogicForm", [] { return static_cast<QWidget*>(VPLogicFormIfAny()); }},
        {"acShowStockScore", [] { return static_cast<QWidget*>(StockScoreFormIfAny()); }},
        {"acShowCRRank", [] { return static_cast<QWidget*>(RankLogicFormIfAny()); }},
        {"acShowStockTheme2", [] { return static_cast<QWidget*>(StockThemeFormCore().FormIfAny("theme2")); }},
        {"acShowMenusForm", [] { return static_cast<QWidget*>(MenusFormIfAny()); }},
        {"acMyPage", [] { return static_cast<QWidget*>(MyPageFormIfAny()); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Action);
        ASSERT_EQ(c.Window(), nullptr);
        bar->Action(c.Action)->trigger();
        QWidget* first = c.Window();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->isVisible());
        bar->Action(c.Action)->trigger();
        EXPECT_EQ(c.Window(), first);
    }
    // The windows of the layers above open by their catalogue rows; a row that opens nothing logs one line.
    for (const char* name : {"acShowWatchStocksForm", "acShowSearchStock", "acShowTreeMapChartA",
                             "acIndexChartKospi", "acIndexMChart", "acShowTorvForm", "acShowSimplorOrder"}) {
        SCOPED_TRACE(name);
        bar->Action(name)->trigger();
        QWidget* form = CatalogueFormIfAny(name);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isVisible());
    }
    testkit::LogCapture log;
    TFormRow placeholder = *FormCatalogue().Row("acShowHPriceForm");
    placeholder.Open = nullptr;
    FormCatalogue().Add(std::move(placeholder));
    bar->Action("acShowHPriceForm")->trigger();
    EXPECT_EQ(log.Count("MainForm|acShowHPriceForm|no window"), 1);
    EXPECT_EQ(HPriceFormIfAny(), nullptr);
}

TEST_F(MainFormTest, KeysGoToTheActiveWindowFirstThenToTheBar) {
    TMainForm* bar = NewBar();
    bar->show();
    // F5 in the bar: the score window.
    QTest::keyClick(bar, Qt::Key_F5);
    ASSERT_NE(StockScoreFormIfAny(), nullptr);
    StockScoreFormIfAny()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(StockScoreFormIfAny(), nullptr);

    // F6 in a list screen that has no F6: the theme window "theme1", the same one twice.
    bar->Action("acShowSPLogicForm")->trigger();
    TSPLogicForm* sp = SPLogicFormIfAny();
    Activate(sp);
    QTest::keyClick(sp, Qt::Key_F6);
    TStockThemeForm* theme1 = StockThemeFormCore().FormIfAny("theme1");
    ASSERT_NE(theme1, nullptr);
    Activate(sp);
    QTest::keyClick(sp->SearchBox(), Qt::Key_F6);
    EXPECT_EQ(StockThemeFormCore().FormIfAny("theme1"), theme1);
    EXPECT_EQ(StockThemeFormCore().Count(), 1);

    // F5 in the theme window is its own refresh; Ctrl+F3 of the frame takes its key though unwired.
    Activate(theme1);
    QSignalSpy refreshed(theme1->Action("acRefresh"), &QAction::triggered);
    QTest::keyClick(theme1, Qt::Key_F5);
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(StockScoreFormIfAny(), nullptr) << "the theme window's F5 is not the bar's";

    // Shift+F8: nothing for an ordinary user, the administration window for a master.
    SetUser("", TUserLevel::ulNone);
    QTest::keyClick(sp, Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(CatalogueFormIfAny("acShowKWFilterStockAdminForm"), nullptr);
    SetUser("", TUserLevel::ulMaster);
    QTest::keyClick(sp, Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_NE(CatalogueFormIfAny("acShowKWFilterStockAdminForm"), nullptr);
    // Shift+F10 and Ctrl+F2 reach their entries from a window without them.
    QTest::keyClick(theme1, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_NE(CatalogueFormIfAny("acShowSearchStock"), nullptr);
}

TEST_F(MainFormTest, ButtonsAndMenusOpenTheListScreens) {
    TMainForm* bar = NewBar();
    bar->show();
    bar->Button("SPLogicButton")->click();
    bar->Button("VPLogicButton")->click();
    bar->Button("StockScoreButton")->click();
    EXPECT_NE(SPLogicFormIfAny(), nullptr);
    EXPECT_NE(VPLogicFormIfAny(), nullptr);
    EXPECT_NE(StockScoreFormIfAny(), nullptr);
    auto captions = [](QMenu* AMenu) {
        std::vector<std::string> texts;
        for (QAction* a : AMenu->actions()) texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        return texts;
    };
    EXPECT_EQ(
        captions(bar->StockMenu()),
        (std::vector<std::string>{"시황 브리핑", "-", "실적테마", "장기테마", "단기테마", "업종상위", "-",
                                  "TOP 100", "신고가 리스트", "실시간 VI", "-", "종목 키워드 검색"}));
    EXPECT_EQ(captions(bar->IndexMenu()),
              (std::vector<std::string>{"지수분차트", "-", "코스피 지수 차트", "코스닥 지수 차트", "-",
                                        "시가총액 상위"}));
    EXPECT_EQ(captions(bar->BoardMenu()), (std::vector<std::string>{"증시전광판A", "증시전광판B"}));
    for (QAction* a : bar->StockMenu()->actions())
        if (a->text() == QStringLiteral("TOP 100") || a->text() == QStringLiteral("업종상위")) a->trigger();
    EXPECT_NE(RankLogicFormIfAny(), nullptr);
    EXPECT_NE(StockThemeFormCore().FormIfAny("theme4"), nullptr);
    bar->BoardMenu()->actions()[1]->trigger();
    EXPECT_EQ(CatalogueFormIfAny("acShowTreeMapChartA"), nullptr);
    EXPECT_NE(CatalogueFormIfAny("acShowTreeMapChartB"), nullptr);
    // A left press anywhere lets the chart windows close their pickers.
    QTest::mouseClick(bar->windowHandle(), Qt::LeftButton, {}, QPoint(600, 3));
    EXPECT_EQ(Charts.CloseChecks, 1);
}

// ---- partner button and menu --------------------------------------------------------------------------

TEST_F(MainFormTest, ThePartnerButtonShowsOnlyForPartnersAndTheBarNarrowsWithoutIt) {
    SetUser("");
    TMainForm* bar = NewBar();
    bar->show();
    QToolButton* partner = bar->Button("PartnerButton");
    EXPECT_TRUE(partner->isHidden());
    const int narrow = bar->width();
    EXPECT_EQ(narrow, bar->NewFormWidth() - partner->width() - 6);
    EXPECT_LT(bar->NewFormWidth(), TMainForm::kDesignedWidth) << "without the trading button";
    EXPECT_TRUE(bar->Button("TradingButton")->isHidden());
    // Hidden, it still stands for the complex order screen.
    bar->Button("TradingButton")->click();
    EXPECT_NE(CatalogueFormIfAny(kShowTorvFormAction), nullptr);

    SetUser("e1,e2");
    EventBusEx().Post(nullptr, TSelectUserInfoResp());
    EXPECT_FALSE(partner->isHidden());
    EXPECT_EQ(bar->width(), bar->NewFormWidth());
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("Varnok "));
    EXPECT_EQ(bar->height(), TMainForm::kClientHeight);
}

// The messenger's partner list may come before the user's information: the menu waits for it.
TEST_F(MainFormTest, ThePartnerMenuWaitsForTheUsersInformationWhenTheListsComeFirst) {
    testkit::FakeScreenSession& session = testkit::UseFakeScreenSession();
    session.CpId = "c1";
    TMainForm* bar = NewBar();
    bar->show();
    LoadExperts();
    KWFilterItems().FromJA(TJson::array({{"e1", 7, "돌파 검색", "api"}}));
    EXPECT_FALSE(bar->IsVarnokPartnetMenusProcessed());
    EXPECT_TRUE(bar->PartnerMenu()->actions().isEmpty());
    EXPECT_TRUE(session.Requests.empty());
    SetUser("e1");
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgUserInfoDataLoaded());
    ASSERT_TRUE(bar->IsVarnokPartnetMenusProcessed());
    ASSERT_EQ(bar->PartnerMenu()->actions().size(), 1);
    EXPECT_EQ(bar->PartnerMenu()->actions()[0]->text(), QStringLiteral("나파트 파트너"));
    EXPECT_EQ(session.Requests, (std::vector<std::string>{"KWFilterStockItems|e1"}));
}

TEST_F(MainFormTest, ThePartnerMenuIsBuiltOnceAfterBothListsLoaded) {
    SetUser("e1,e2,e9");
    testkit::FakeScreenSession& session = testkit::UseFakeScreenSession();
    session.CpId = "c1";
    TMainForm* bar = NewBar();
    bar->show();
    LoadExperts();
    EXPECT_FALSE(bar->IsVarnokPartnetMenusProcessed()) << "the filter list is not loaded yet";
    EXPECT_TRUE(bar->PartnerMenu()->actions().isEmpty());
    KWFilterItems().FromJA(TJson::array(
        {{"e1", 7, "돌파 검색", "api"}, {"e2", 8, "눌림 검색", "api"}, {"e1", 9, "거래량 검색", "api"}}));
    ASSERT_TRUE(bar->IsVarnokPartnetMenusProcessed());
    EXPECT_EQ(session.Requests, (std::vector<std::string>{"KWFilterStockItems|e1|e2|e9"}))
        << "the partners' filter lists are asked for with the menu";
    auto describe = [&] {
        std::vector<std::string> lines;
        for (QAction* top : bar->PartnerMenu()->actions()) {
            lines.push_back(top->text().toStdString());
            for (QAction* sub : top->menu()->actions())
                lines.push_back("  " + (sub->isSeparator() ? std::string("-") : sub->text().toStdString()));
        }
        return lines;
    };
    const std::vector<std::string> expected = {
        "가파트 파트너",   "  TOP공략주",   "  종목압축",     "  눌림 검색", "  -",
        "  파트너 브리핑", "나파트 파트너", "  TOP공략주",    "  종목압축",  "  돌파 검색",
        "  거래량 검색",   "  -",           "  파트너 브리핑"};
    EXPECT_EQ(describe(), expected) << "by partner name; an unknown id is left out";
    // Every partner and item shows its picture of the shared partner list.
    for (QAction* top : bar->PartnerMenu()->actions()) {
        EXPECT_FALSE(top->icon().isNull());
        for (QAction* sub : top->menu()->actions()) EXPECT_TRUE(sub->isSeparator() || !sub->icon().isNull());
    }
    // A second announcement adds nothing.
    LoadExperts();
    KWFilterItems().FromJA(TJson::array({{"e1", 7, "돌파 검색", "api"}}));
    bar->Action("acTest2")->trigger();
    EXPECT_EQ(describe(), expected);
    EXPECT_EQ(session.Requests.size(), 1u);

    // The items open the partner's windows.
    QMenu* first = bar->PartnerMenu()->actions()[0]->menu();
    for (QAction* item : first->actions())
        if (!item->isSeparator()) item->trigger();
    EXPECT_EQ(Opened, (std::vector<std::string>{"TopPicks:e2", "StockComp:e2", "KWFilter:e2:8:눌림 검색"}));
    EXPECT_EQ(Chats.Shown, (std::vector<std::string>{"1::e2"}));

    // An item without a partner id says so and opens nothing.
    TVarnokMenuItem empty(bar);
    empty.FMenuType = TVarnokMenItemType::wtmTopTargetStocks;
    bar->DoVarnokExpertMenuClick(&empty);
    EXPECT_EQ(Dialogs.Texts(), (std::vector<std::string>{" 파트너가 등록되어 있지 않습니다."}));
    EXPECT_EQ(Opened.size(), 3u);
}

TEST_F(MainFormTest, BriefingsOpenTheChatOfTheCompanyOrTheUsersPartner) {
    TMainForm* bar = NewBar();
    LoadExperts();
    SetCompany("c9");
    SetUser("");
    bar->Action("acMCBriefing")->trigger();
    bar->Action("acXPBriefing")->trigger();
    EXPECT_TRUE(Chats.Shown.empty()) << "a company not in the list, a user without partner";
    SetCompany("c1");
    SetUser("e1");
    bar->Action("acMCBriefing")->trigger();
    bar->Action("acXPBriefing")->trigger();
    EXPECT_EQ(Chats.Shown, (std::vector<std::string>{"0:c1:", "1::e1"}));
    EXPECT_EQ(Chats.Keys, (std::vector<std::string>{"c1||", "|e1|"})) << "one window per channel";
}

// ---- saved window set ---------------------------------------------------------------------------------

TEST_F(MainFormTest, TheWindowsShowingAreSavedByTheirStrings) {
    TMainForm* bar = NewBar();
    bar->show();
    VPLogicForm()->ShowForm();
    StockThemeFormCore().ShowForm("theme2", "");
    GetTorvTradingFormSimple();  // not showing: not saved
    ShowChat("|e1|", TMessengerMsgType::mtExpert, {.ExpId = "e1"});
    OpenCatalogueForm(kShowTorvFormAction);
    OpenCatalogueForm("acIndexChartKospi");
    PushListForm()->ShowForm();  // a window of a class that is not saved
    testkit::LogCapture log;
    QTest::keyClick(bar, Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier);
    // The partner's chat is written with its partner.
    const TJson expected = TJson::array({"VPLogicForm", "StockThemeForm_theme2", "MsgForm_1_e1",
                                         "TorvTradingForm_0", "CompIndexChartForm2_1"});
    EXPECT_EQ(MySettings().OpenFormsJA(), expected);
    EXPECT_EQ(ParseJson(testkit::ReadFile(SettingsFile()))["OpenForms"], expected);
    EXPECT_EQ(log.Count("DEBUG>" + expected.dump()), 1) << testing::PrintToString(log.Lines());
}

TEST_F(MainFormTest, TheSavedStringsReopenByTheTable) {
    struct {
        const char* Saved;
        TSavedFormStep Step;
    } cases[] = {
        {"VPLogicForm", {TSavedFormStep::skAction, "acShowVPLogicForm", "", 0}},
        {"vplogicform", {TSavedFormStep::skAction, "acShowVPLogicForm", "", 0}},
        {"StockThemeForm_theme2", {TSavedFormStep::skKeyed, "acShowStockTheme", "theme2", 0}},
        {"stockthemeform_theme2", {}},
        {"ChartForm", {}},
        {"TopPicksForm", {}},
        {"treemapchartsform_b", {TSavedFormStep::skAction, "acShowTreeMapChartB", "", 0}},
        {"SearchStockKeywordForm", {TSavedFormStep::skAction, "acShowSearchStock", "", 0}},
        {"TorvTradingForm_0", {TSavedFormStep::skAction, "acShowTorvForm", "", 0}},
        {"TorvTradingForm_1", {TSavedFormStep::skAction, "acShowSimplorOrder", "", 0}},
        {"TorvTradingForm_2", {}},
        {"MsgForm_0", {TSavedFormStep::skAction, "acMCBriefing", "", 0}},
        {"MsgForm_1", {TSavedFormStep::skAction, "acXPBriefing", "", 0}},
        {"MsgForm_1_e2", {TSavedFormStep::skPartnerChat, "acXPBriefing", "e2", 0}},
        {"MsgForm_1_", {}},
        {"MsgForm_0_e2", {}},
        {"StockCompForm", {TSavedFormStep::skAction, "acShowStockComp", "", 0}},
        {"PartnerStockCompForm_e2", {TSavedFormStep::skKeyed, kShowPartnerStockCompAction, "e2", 0}},
        {"StockCompForm_1", {}},
        {"MsgForm_x", {}},
        {"msgform_1", {}},
        {"CompIndexChartForm2_0", {}},
        {"CompIndexChartForm2_2", {TSavedFormStep::skAction, "acIndexChartKosdaq", "", 10000}},
        {"IndexMChartForm", {TSavedFormStep::skAction, "acIndexMChart", "", 10000}},
        {"WatchStocksForm", {TSavedFormStep::skAction, "acShowWatchStocksForm", "", 0}},
        {"Nothing", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SavedFormStep(c.Saved), c.Step) << c.Saved;
}

TEST_F(MainFormTest, ShowingReopensTheSetAfterwardsAndIndexWindowsComeLater) {
    SetUser("e1");
    LoadExperts();
    MySettings().OpenFormsJA() =
        TJson::array({"CompIndexChartForm2_2", "vplogicform", "stockthemeform_theme2",
                      "StockThemeForm_theme3", "ChartForm", "TopPicksForm", "MsgForm_x", "MsgForm_1",
                      "TorvTradingForm_7", "IndexMChartForm", "TreeMapChartsForm_a", 5});
    TMainForm* bar = NewBar();
    bar->show();
    ASSERT_EQ(Queue.size(), 1u);
    EXPECT_EQ(Queue[0].first, 3000);
    EXPECT_EQ(VPLogicFormIfAny(), nullptr) << "not before the delay";
    RunQueue();
    EXPECT_NE(VPLogicFormIfAny(), nullptr);
    EXPECT_NE(StockThemeFormCore().FormIfAny("theme3"), nullptr);
    EXPECT_EQ(StockThemeFormCore().FormIfAny("theme2"), nullptr);
    EXPECT_EQ(Chats.Shown, (std::vector<std::string>{"1::e1"}));
    EXPECT_NE(CatalogueFormIfAny("acShowTreeMapChartA"), nullptr);
    EXPECT_EQ(CatalogueFormIfAny(kShowTorvFormAction), nullptr);
    EXPECT_EQ(CatalogueFormIfAny(kShowSimplorOrderAction), nullptr);
    EXPECT_EQ(CatalogueFormIfAny("acIndexChartKosdaq"), nullptr) << "not before the index windows' delay";
    ASSERT_EQ(Queue.size(), 2u);
    EXPECT_EQ(Queue[0].first, 10000);
    EXPECT_EQ(Queue[1].first, 10000);
    RunQueue();
    EXPECT_NE(CatalogueFormIfAny("acIndexChartKosdaq"), nullptr);
    EXPECT_EQ(CatalogueFormIfAny("acIndexChartKospi"), nullptr);
    EXPECT_NE(CatalogueFormIfAny("acIndexMChart"), nullptr);
}

// After a restart the broker choice opens with the bar and the saved set comes back later: the user
// finds the choice in front of the restored windows, those that come late included, though the window
// manager gives each new window the focus as it maps it.
TEST_F(MainFormTest, TheBrokerChoiceStaysInFrontOfTheRestoredWindows) {
    // The window manager's part: a window that shows is given the focus as the manager maps it, after
    // the show and before what the program asks after the show. It counts the windows it focused.
    class TFocusNewWindows final : public QObject {
      public:
        int Focused = 0;

      protected:
        bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
            auto* w = qobject_cast<QWidget*>(AWatched);
            if (!w || !w->isWindow()) return false;
            if (AEvent->type() == QEvent::Show) QTimer::singleShot(0, w, [w] { w->activateWindow(); });
            if (AEvent->type() == QEvent::WindowActivate) ++Focused;
            return false;
        }
    } manager;
    MySettings().OpenFormsJA() = TJson::array({"vplogicform", "IndexMChartForm"});
    TMainForm* bar = NewBar();
    bar->show();
    TBrokerConnectForm* choice = ShowBrokerConnectForm();
    Activate(choice);
    qApp->installEventFilter(&manager);
    // Once the manager has focused the restored window, the choice comes back in front.
    const auto choiceInFront = [&manager, choice] {
        const int focused = manager.Focused;
        return testkit::ProcessEventsUntil([&] { return manager.Focused > focused; }, 1000) &&
               testkit::ProcessEventsUntil([choice] { return QApplication::activeWindow() == choice; }, 1000);
    };
    RunQueue();
    ASSERT_NE(VPLogicFormIfAny(), nullptr);
    EXPECT_TRUE(choiceInFront()) << "in front of the set";
    ASSERT_EQ(Queue.size(), 1u);
    RunQueue();
    ASSERT_NE(CatalogueFormIfAny("acIndexMChart"), nullptr);
    EXPECT_TRUE(choiceInFront()) << "in front of the index window that came later";
    qApp->removeEventFilter(&manager);
    choice->close();
}

// A user who follows several partners: each partner's chat comes back for that partner, a partner no
// longer followed stays away, and what earlier versions wrote opens the first partner's.
TEST_F(MainFormTest, APartnersChatComesBackForThatPartnerAmongSeveral) {
    SetUser("e1,e2");
    LoadExperts();
    MySettings().OpenFormsJA() = TJson::array({"MsgForm_1_e2", "MsgForm_1_e9", "MsgForm_1"});
    TMainForm* bar = NewBar();
    bar->show();
    RunQueue();
    EXPECT_EQ(Chats.Shown, (std::vector<std::string>{"1::e2", "1::e1"}));
    EXPECT_EQ(Chats.Keys, (std::vector<std::string>{"|e2|", "|e1|"}));
    Chats.Shown.clear();
    bar->Action("acXPBriefing")->trigger();
    EXPECT_EQ(Chats.Shown, (std::vector<std::string>{"1::e1"}));

    // Written with their partners, whichever type of channel they show.
    ShowChat("|e2|", TMessengerMsgType::mtExpert, {.ExpId = "e2"});
    ShowChat("c1||", TMessengerMsgType::mtMarketConditions, {.CpId = "c1"});
    bar->Action("acTestCtrlShiftF8")->trigger();
    EXPECT_EQ(MySettings().OpenFormsJA(), TJson::array({"MsgForm_1_e2", "MsgForm_0"}));
}

TEST_F(MainFormTest, ClosingSavesTheSetBeforeTheWindowsCloseAndEndsThem) {
    TMainForm* bar = NewBar();
    bar->show();
    bar->Action("acShowSPLogicForm")->trigger();
    bar->Action("acShowCRRank")->trigger();
    ASSERT_TRUE(bar->close());
    EXPECT_EQ(MySettings().OpenFormsJA(), TJson::array({"SPLogicForm", "RankLogicForm"}));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_NE(SPLogicFormIfAny(), nullptr) << "the windows go with the bar";
    delete bar;
    EXPECT_EQ(MainForm(), nullptr);
    EXPECT_EQ(SPLogicFormIfAny(), nullptr);
    EXPECT_EQ(RankLogicFormIfAny(), nullptr);
    const TJson saved = ParseJson(testkit::ReadFile(SettingsFile()));
    EXPECT_TRUE(saved["Forms"].contains("MainForm"));
    EXPECT_EQ(saved["OpenForms"], TJson::array({"SPLogicForm", "RankLogicForm"}));
}

TEST_F(MainFormTest, TheServerEndClosesTheBar) {
    TMainForm* bar = NewBar();
    bar->show();
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgTerminateApp());
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return !bar->isVisible(); }));
}

// ---- stock code box -----------------------------------------------------------------------------------

TEST_F(MainFormTest, AKnownCodeOpensItsChartAndTopsTheHistoryFile) {
    TMainForm* bar = NewBar();
    bar->show();
    testkit::MessageRecorder changes;
    changes.Watch<TMsgStockCodeChanged>([](const TMsgStockCodeChanged& AMsg) { return AMsg.Value(); });
    const std::string file = Base.File("data/stock_history_main.data");
    EXPECT_EQ(bar->StockCodeMRUFileName(), file);
    for (const char* code : {"000010", "000020", "000030", "000020"}) bar->StockCodeBox()->setEditText(code);
    EXPECT_EQ(Charts.Shown, (std::vector<std::string>{"000010", "000020", "000030", "000020"}));
    EXPECT_EQ(bar->MRUCodes(), (std::vector<std::string>{"000020", "000030", "000010"}));
    EXPECT_EQ(testkit::ReadFile(file), "000020\n000030\n000010\n");
    EXPECT_EQ(changes.Texts(), (std::vector<std::string>{"000010", "000020", "000030", "000020"}));
    EXPECT_EQ(MySettings().LastStockCode(), "000020");
    auto* model = static_cast<QStandardItemModel*>(bar->StockCodeBox()->model());
    EXPECT_EQ(model->item(0, 1)->text(), QStringLiteral("종목2")) << "names beside the codes";

    // The 21st code drops the oldest.
    for (int i = 1; i <= 21; ++i) bar->AddStockCodeToMRU(Code(i * 10));
    EXPECT_EQ(bar->MRUCodes().size(), 20u);
    EXPECT_EQ(bar->MRUCodes().front(), "000210");
    EXPECT_EQ(bar->MRUCodes().back(), "000020");
    EXPECT_EQ(QString::fromStdString(testkit::ReadFile(file)).count('\n'), 20);
    // An unknown six-digit code changes nothing.
    bar->AddStockCodeToMRU("999999");
    EXPECT_EQ(bar->MRUCodes().front(), "000210");
}

TEST_F(MainFormTest, TheHistoryLoadsWithoutUnknownCodesFirstLineOnTop) {
    testkit::WriteFile(Base.File("data/stock_history_main.data"),
                       "000030\r\n 999999 \n\n000010\n123456\n000250\n");
    TMainForm* bar = NewBar();
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgStockItemsReceived());
    EXPECT_EQ(bar->MRUCodes(), (std::vector<std::string>{"000030", "000010", "000250"}));
    EXPECT_TRUE(Charts.Shown.empty()) << "loading opens no chart";
}

// The history file is replaced whole, as the chart windows' list is: a save stopped before its new
// text is in place (a kill, a full disk) leaves the list as it was, and loading the list writes nothing,
// so that a kill while it loads cannot cut it.
TEST_F(MainFormTest, TheHistoryFileIsReplacedWholeAndItsLoadWritesNothing) {
    const std::string file = Base.File("data/stock_history_main.data");
    const std::string saved = "000030\r\n 999999 \n000010\n";
    testkit::WriteFile(file, saved);
    TMainForm* bar = NewBar();
    int writes = 0;
    {
        TInstallScope<TFileReplaceStepHook> count([&](const std::string&, const std::string& AFile) {
            if (AFile == file) ++writes;
        });
        TMessageManager::DefaultManager().SendMessage(nullptr, TMsgStockItemsReceived());
    }
    EXPECT_EQ(bar->MRUCodes(), (std::vector<std::string>{"000030", "000010"}));
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(testkit::ReadFile(file), saved) << "the load leaves the file as it was";
    {
        TInstallScope<TFileReplaceStepHook> stop(
            [](const std::string&, const std::string&) { throw std::runtime_error("stopped"); });
        testkit::LogCapture log;
        bar->AddStockCodeToMRU("000020");
        EXPECT_GE(log.Count("stopped"), 1);
    }
    EXPECT_EQ(bar->MRUCodes().front(), "000020");
    EXPECT_EQ(testkit::ReadFile(file), saved) << "a stopped save leaves the list as it was";
    bar->AddStockCodeToMRU("000020");
    EXPECT_EQ(testkit::ReadFile(file), "000020\n000030\n000010\n");
}

TEST_F(MainFormTest, FiveDigitsOpenThePickerAndEnterWithoutAMatchPicksNothing) {
    TMainForm* bar = NewBar();
    bar->show();
    bar->StockCodeBox()->setEditText("00002");
    QPointer<TStockListForm> picker = bar->StockListForm();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->IsShowing());
    // No stock matches: Enter reports none, the bar keeps its code and the picker closes.
    bar->StockCodeBox()->setEditText("없는종목");
    QTest::keyClick(bar->StockCodeBox()->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(picker && picker->IsShowing());
    EXPECT_EQ(bar->StockCode(), "");
    EXPECT_TRUE(Charts.Shown.empty());
    // With a match, Enter picks the focused stock.
    bar->StockCodeBox()->setEditText("종목3");
    ASSERT_NE(bar->StockListForm(), nullptr);
    ASSERT_TRUE(bar->StockListForm()->IsShowing());
    QTest::keyClick(bar->StockCodeBox()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(bar->StockCode(), "000030");
    EXPECT_EQ(Charts.Shown, (std::vector<std::string>{"000030"}));
    // Without the picker, Enter opens the chart of the text.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bar->StockCodeBox()->lineEdit()->setFocus();
    QTest::keyClick(bar->StockCodeBox()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Charts.Shown.back(), bar->StockCodeBox()->currentText().toStdString());
    // The program losing the activation frees the picker and puts the current code back in the box.
    bar->StockCodeBox()->setEditText("0000");
    ASSERT_NE(bar->StockListForm(), nullptr);
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgApplicationDeactivated());
    EXPECT_EQ(bar->StockListForm(), nullptr);
    EXPECT_EQ(bar->StockCodeBox()->currentText(), QStringLiteral("000030"));
}

// Keys reach the code box as a user's do: to the box, which has the focus. The code of a chart that was
// closed (the recorder shows no chart) opens it again, typed, with Enter and with the search button.
TEST_F(MainFormTest, TheCodeOfAClosedChartOpensItAgainTypedOrWithEnter) {
    TMainForm* bar = NewBar();
    bar->show();
    Activate(bar);
    QComboBox* box = bar->StockCodeBox();
    box->setFocus();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return box->hasFocus(); }));
    QTest::keyClicks(QApplication::focusWidget(), "000010");
    ASSERT_EQ(Charts.Shown, (std::vector<std::string>{"000010"}));

    // The chart was closed: the same code typed again opens it again.
    box->lineEdit()->selectAll();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    Charts.Shown.clear();
    QTest::keyClicks(QApplication::focusWidget(), "000010");
    ASSERT_FALSE(Charts.Shown.empty());
    EXPECT_EQ(Charts.Shown.back(), "000010");

    Charts.Shown.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(Charts.Shown, (std::vector<std::string>{"000010"})) << "Enter";
    Charts.Shown.clear();
    bar->findChild<QToolButton*>("SearchButton")->click();
    EXPECT_EQ(Charts.Shown, (std::vector<std::string>{"000010"})) << "the search button";
}

// The box shows the code of the last chart; a user clicks into it and types the next code: the click
// selects the code shown, so the typed one replaces it and opens its chart. A code that names no stock,
// with Enter on the picker's empty list, with Enter or with the search button without the picker, is
// said under the box, and opens nothing.
TEST_F(MainFormTest, AClickInTheBoxSelectsItsCodeAndACodeOfNoStockIsSaidSo) {
    TMainForm* bar = NewBar();
    bar->show();
    Activate(bar);
    TStockCodeBox* box = bar->StockCodeBox();
    box->setEditText("000010");
    ASSERT_EQ(Charts.Shown, (std::vector<std::string>{"000010"}));
    QToolButton* search = bar->findChild<QToolButton*>("SearchButton");
    search->setFocus();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return search->hasFocus(); }));
    QLineEdit* edit = box->lineEdit();
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 2, edit->height() / 2));
    ASSERT_TRUE(box->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), "000020");
    EXPECT_EQ(box->currentText(), QStringLiteral("000020"));
    EXPECT_EQ(Charts.Shown, (std::vector<std::string>{"000010", "000020"}));
    EXPECT_EQ(bar->StockCode(), "000020");

    struct {
        const char* Name;
        std::function<void()> Press;
    } presses[] = {
        {"Enter on the picker's empty list",
         [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }},
        {"Enter without the picker",
         [&] {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
         }},
        {"the search button without the picker",
         [&] {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
             search->click();
         }},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.Name);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), "999999");
        ASSERT_TRUE(box->PickerShowing());
        testkit::LogCapture log;
        p.Press();
        EXPECT_FALSE(box->PickerShowing());
        ASSERT_NE(box->NoStockWords(), nullptr);
        EXPECT_TRUE(box->NoStockWords()->isVisible());
        EXPECT_EQ(box->NoStockWords()->Msg(), "'999999'에 해당하는 종목이 없습니다.");
        EXPECT_EQ(log.Count("TMainForm.StockCodeBox|no stock|999999"), 1);
        EXPECT_EQ(Charts.Shown.size(), 2u) << testing::PrintToString(Charts.Shown);
        EXPECT_EQ(bar->StockCode(), "000020");
        delete box->NoStockWords();
    }
}

// The bar's box, whose keys pass the bar first: a part of a code, Escape (the picker closes), then a
// click anywhere into the part and the next code: the code replaces the part and opens its chart.
TEST_F(MainFormTest, AClickIntoWhatEscapeLeftInTheBoxTakesTheNextCodeWhole) {
    TMainForm* bar = NewBar();
    bar->show();
    Activate(bar);
    TStockCodeBox* box = bar->StockCodeBox();
    QLineEdit* edit = box->lineEdit();
    box->setFocus();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return edit->hasFocus(); }));
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 2, edit->height() / 2));
    QTest::keyClicks(QApplication::focusWidget(), "0001");
    ASSERT_TRUE(box->PickerShowing());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_FALSE(box->PickerShowing());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() / 2, edit->height() / 2));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("0001"));
    QTest::keyClicks(QApplication::focusWidget(), "000020");
    EXPECT_EQ(box->currentText(), QStringLiteral("000020"));
    EXPECT_EQ(Charts.Shown, (std::vector<std::string>{"000020"}));
}

// ---- messages -----------------------------------------------------------------------------------------

TEST_F(MainFormTest, MessengerMessagesPopUpAndSoundByTheChannelsFlags) {
    testkit::WriteFile(Base.File("res/messenger_new_msg.wav"), "RIFF");
    SetUser("e1,e7");
    SetCompany("c1");
    LoadExperts();
    TMainForm* bar = NewBar();
    (void)bar;
    using T = TMessengerMsgType;
    struct {
        const char* Name;
        T Type;
        const char* CpId;
        const char* ChId;
        bool AutoPopup, Showing, Sound;
        int Shows, Sounds;
    } cases[] = {
        {"own company, all on", T::mtMarketConditions, "c1", "m", true, true, true, 1, 1},
        {"another company", T::mtMarketConditions, "c2", "m", true, true, true, 0, 0},
        {"own partner, pop-up off, showing", T::mtExpert, "c1", "e1", false, true, true, 0, 1},
        {"own partner, not showing", T::mtExpert, "c1", "e1", true, false, true, 1, 0},
        {"own partner, sound off", T::mtExpert, "c1", "e1", true, true, false, 1, 0},
        {"another partner", T::mtExpert, "c1", "e2", true, true, true, 0, 0},
        {"own partner not in the list", T::mtExpert, "c1", "e7", true, true, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Chats.Shown.clear();
        Sounds.clear();
        Chats.Showing = c.Showing;
        GetMessengerSettings().SetAutoPopupEnabled(c.CpId, c.ChId, c.AutoPopup);
        GetMessengerSettings().SetSoundAlarmEnabled(c.CpId, c.ChId, c.Sound);
        TMessengerMsg msg;
        msg.InfoData.CpId = c.CpId;
        msg.InfoData.ChId = c.ChId;
        msg.InfoData.MsgType = c.Type;
        TMessageManager::DefaultManager().SendMessage(nullptr, TMsgMessengerMsgAdded(c.ChId, msg));
        EXPECT_EQ(static_cast<int>(Chats.Shown.size()), c.Shows);
        EXPECT_EQ(static_cast<int>(Sounds.size()), c.Sounds);
        for (const std::string& sound : Sounds) EXPECT_EQ(sound, Base.File("res/messenger_new_msg.wav"));
    }
    // The flags are kept in the settings' "Messenger" section.
    EXPECT_FALSE(MySettings().MessengerJO()["SoundAlarms"]["c1|e1|"].get<bool>());
}

TEST_F(MainFormTest, APushShowsTheNoticeWindowTrimmed) {
    NewBar();
    TMsgPush::SendMsg("  체결  ", "  본문  ");
    TPushNoticeForm* notice = PushNoticeFormIfAny();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->TitleText(), QStringLiteral("체결"));
}

// ---- menu window and user page ------------------------------------------------------------------------

TEST_F(MainFormTest, TheMenuWindowFollowsTheBarsActions) {
    TMainForm* bar = NewBar();
    bar->show();
    QTest::keyClick(bar, Qt::Key_F1);
    TMenusForm* menus = MenusFormIfAny();
    ASSERT_NE(menus, nullptr);
    QTest::keyClick(bar, Qt::Key_F1);
    EXPECT_EQ(MenusFormIfAny(), menus);
    EXPECT_FALSE(menus->Group(QStringLiteral("전문가 메뉴"))->isVisible());
    QToolButton* sp = menus->ActionButton("acShowSPLogicForm");
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->text(), QStringLiteral("수급포착"));
    bar->Action("acShowSPLogicForm")->setEnabled(false);
    EXPECT_FALSE(sp->isEnabled());
    bar->Action("acShowSPLogicForm")->setEnabled(true);
    bar->Action("acShowHPriceForm")->setVisible(false);
    EXPECT_TRUE(menus->ActionButton("acShowHPriceForm")->isHidden());
    sp->click();
    EXPECT_NE(SPLogicFormIfAny(), nullptr);
    QTest::keyClick(menus, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(MenusFormIfAny(), nullptr);
    EXPECT_TRUE(MySettings().FormsJO().contains("MenusForm")) << "its bounds are kept";
}

// The bar of a first run opens at the top of the screen. Moved by the user across the middle of the
// screen, it stays on top: the windows it opens for the first time (the broker choice, a list, the
// boards) open clear of it and on the screen, the second board beside the first, not on it.
// While the market link is down every window that shows live prices says in its status line that they
// are not live, whatever server its own requests go to, and the bar says it over its logo; the link's
// return clears the words. The notices show no prices and say nothing of it.
TEST_F(MainFormTest, TheMarketLinksLossIsSaidInTheStatusLinesAndOnTheBar) {
    testkit::FakeScreenSession& session = testkit::UseFakeScreenSession();
    session.DataServerConnected = true;
    TMainForm* bar = NewBar();
    bar->show();
    const char* actions[] = {"acShowSPLogicForm", "acShowWatchStocksForm", "acShowSearchStock",
                             "acShowPushList"};
    for (const char* action : actions) bar->Action(action)->trigger();
    // What each window's status line says, in the order above.
    const auto lines = [&] {
        std::vector<std::string> said;
        for (const char* action : actions) {
            QWidget* form = CatalogueFormIfAny(action);
            auto* status = form ? form->findChild<QStatusBar*>() : nullptr;
            if (!status) {
                said.push_back(std::string(action) + ": no status line");
                continue;
            }
            QString text = status->currentMessage();
            if (text.isEmpty())
                if (auto* label = status->findChild<QLabel*>()) text = label->text();
            said.push_back(text.toStdString());
        }
        return said;
    };
    const std::string live = "서버 접속 정상", stopped = "서버 접속 정상 · 실시간 시세 끊김";
    EXPECT_EQ(lines(), (std::vector<std::string>{live, live, live, live}));
    EXPECT_FALSE(bar->PricesNotLiveLabel()->isVisible());

    // The session core tells the windows as the market link goes and as it comes back.
    session.MarketLinkConnected = false;
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgWebSocketConnected(false));
    EXPECT_EQ(lines(), (std::vector<std::string>{stopped, stopped, stopped, live}));
    EXPECT_TRUE(bar->PricesNotLiveLabel()->isVisible());
    EXPECT_EQ(bar->PricesNotLiveLabel()->text(), QStringLiteral("실시간 시세 끊김"));
    EXPECT_EQ(bar->PricesNotLiveLabel()->geometry(), bar->Logo()->geometry());
    session.MarketLinkConnected = true;
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgWebSocketConnected(true));
    EXPECT_EQ(lines(), (std::vector<std::string>{live, live, live, live}));
    EXPECT_FALSE(bar->PricesNotLiveLabel()->isVisible());

    // With the data server's link down as well, both are said.
    session.DataServerConnected = false;
    session.MarketLinkConnected = false;
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgWebSocketConnected(false));
    EXPECT_EQ(lines().front(), "서버 접속 끊김 · 실시간 시세 끊김");
    for (const char* action : actions)
        if (QWidget* form = CatalogueFormIfAny(action)) form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(MainFormTest, WindowsOpeningForTheFirstTimeOpenClearOfTheBar) {
    TMainForm* bar = NewBar();
    EXPECT_EQ(MainBarWindow(), bar);
    bar->show();
    Activate(bar);
    const QRect area = bar->screen()->availableGeometry();
    EXPECT_EQ(bar->frameGeometry().top(), area.top());
    bar->move(bar->x(), area.center().y() - bar->height() / 2);
    const QRect band = bar->frameGeometry();
    std::vector<QRect> frames;
    for (const char* action :
         {"acShowBrokerConnect", "acShowCRRank", "acShowTreeMapChartA", "acShowTreeMapChartB"}) {
        SCOPED_TRACE(action);
        bar->Action(action)->trigger();
        QWidget* form = CatalogueFormIfAny(action);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        QCoreApplication::processEvents();
        const QRect frame = form->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << frame.y() << "+" << frame.height();
        EXPECT_FALSE(frame.intersects(band)) << frame.y() << "+" << frame.height() << " by " << band.y();
        frames.push_back(frame);
    }
    EXPECT_NE(frames[3].topLeft(), frames[2].topLeft()) << "the B board on the A board";
    delete bar;
    EXPECT_EQ(MainBarWindow(), nullptr);
}

TEST_F(MainFormTest, WindowsKeepTheirPlaceToThePixelAcrossReopeningAndARestart) {
    // Where the user left the menu window in the last run (where the tall window fits on the test's
    // 800 x 800 screen: a place partly beyond an edge is brought inside); its size is its own.
    MySettings().FormsJO()["MenusForm"] = "321,50,500,600";
    TMainForm* bar = NewBar();
    bar->show();
    const auto openMenus = [](TMainForm* ABar) {
        QTest::keyClick(ABar, Qt::Key_F1);
        TMenusForm* menus = MenusFormIfAny();
        if (menus) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(menus));
        }
        return menus;
    };
    TMenusForm* menus = openMenus(bar);
    ASSERT_NE(menus, nullptr);
    const QPoint place(321, 50);
    EXPECT_EQ(menus->geometry().topLeft(), place);
    const QPoint frame = menus->frameGeometry().topLeft();
    for (int round = 1; round <= 3; ++round) {
        QTest::keyClick(menus, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(MenusFormIfAny(), nullptr);
        EXPECT_EQ(JO::S(MySettings().FormsJO(), "MenusForm").rfind("321,50,", 0), 0u) << round;
        menus = openMenus(bar);
        ASSERT_NE(menus, nullptr);
        EXPECT_EQ(menus->geometry().topLeft(), place) << "reopened " << round;
        EXPECT_EQ(menus->frameGeometry().topLeft(), frame) << "reopened " << round;
    }

    // Moved by the user, and a list screen of the window set too; the bar's close writes the set and
    // the bounds, the next run reads them back.
    menus->setGeometry(QRect(QPoint(405, 66), menus->size()));
    const QPoint moved = menus->geometry().topLeft();
    const QPoint movedFrame = menus->frameGeometry().topLeft();
    bar->Action("acShowSPLogicForm")->trigger();
    TSPLogicForm* sp = SPLogicFormIfAny();
    ASSERT_NE(sp, nullptr);
    sp->setGeometry(140, 120, 560, 400);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sp));
    const QRect spPlace = sp->geometry();
    ASSERT_TRUE(bar->close());
    delete bar;
    Queue.clear();  // the first bar's delayed calls went with it
    ASSERT_EQ(MenusFormIfAny(), nullptr);
    const TJson file = ParseJson(testkit::ReadFile(SettingsFile()));
    MySettings().FormsJO() = file["Forms"];
    MySettings().OpenFormsJA() = file["OpenForms"];
    EXPECT_EQ(MySettings().OpenFormsJA(), TJson::array({"SPLogicForm"}));

    TMainForm* next = NewBar();
    next->show();
    RunQueue();
    sp = SPLogicFormIfAny();
    ASSERT_NE(sp, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sp));
    EXPECT_EQ(sp->geometry(), spPlace);
    menus = openMenus(next);
    ASSERT_NE(menus, nullptr);
    EXPECT_EQ(menus->geometry().topLeft(), moved);
    EXPECT_EQ(menus->frameGeometry().topLeft(), movedFrame);
}

TEST_F(MainFormTest, TheUserPageTogglesStayOnTopAtOnceAndInTheFile) {
    MySettings().SetMenubarStayOnTopEnabled(true);
    SetUser("");
    testkit::FakeScreenSession& session = testkit::UseFakeScreenSession();
    session.User = "kim01";
    int userInfoRequests = 0;
    TEventSubscription requests = EventBusEx().Subscribe<TEventBusEx<TSelectUserInfoReq>, MainFormTest>(
        this, [&](const TEventBusEx<TSelectUserInfoReq>& AEvent) {
            ++userInfoRequests;
            EXPECT_EQ(AEvent.Data().UserId, "kim01") << "the user logged in";
        });
    TMainForm* bar = NewBar();
    bar->show();
    EXPECT_TRUE(bar->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    bar->Action("acMyPage")->trigger();
    TMyPageForm* page = MyPageFormIfAny();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->UserIdLabel()->text(), QStringLiteral("kim01"));
    EXPECT_EQ(page->UserIdLabel()->toolTip(), QStringLiteral("김투자"));
    EXPECT_EQ(page->CustomerCentreLabel()->text().toStdString(),
              "고객센터 " + MakerSite().CustomerCentrePhone);
    EXPECT_EQ(page->StayOnTopImageIndex(), 1);
    EXPECT_EQ(userInfoRequests, 1);
    EXPECT_EQ(session.Requests, (std::vector<std::string>{"PointHistory|0|100"})) << "each show asks once";

    page->PageButton("StayOnTopButton")->click();
    EXPECT_FALSE(bar->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(page->StayOnTopImageIndex(), 0);
    EXPECT_FALSE(ParseJson(testkit::ReadFile(SettingsFile()))["MenubarStayOnTopEnabled"].get<bool>());
    page->StayOnTopImage()->click();
    EXPECT_TRUE(bar->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    page->PageButton("NoticeButton")->click();
    page->PageButton("ScheduleButton")->click();
    EXPECT_EQ(Links, (std::vector<std::string>{MakerSite().NoticeUrl, MakerSite().BroadcastScheduleUrl}));
    page->PageButton("MenusButton")->click();
    EXPECT_NE(MenusFormIfAny(), nullptr);

    // The same page twice; Escape frees it and the next use asks again.
    bar->Action("acMyPage")->trigger();
    EXPECT_EQ(MyPageFormIfAny(), page);
    QTest::keyClick(page, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(MyPageFormIfAny(), nullptr);
    bar->Action("acMyPage")->trigger();
    EXPECT_EQ(userInfoRequests, 2);
}

// The bar's end logs out of the local data server, then switches the data link off.
TEST_F(MainFormTest, TheLogoutFrameReachesTheLocalDataServer) {
    testkit::LocalServer server;
    ASSERT_TRUE(server.StartPython("dataserver.py", {"--port", "0", "--user", "kim01:pw"}))
        << server.Output();
    testkit::DataServerControl control;
    ASSERT_TRUE(control.Open(server.Port()));
    TWSClient& link = ProtoClient().WSClient();
    link.SetServerAddress("127.0.0.1:" + std::to_string(server.Port()));
    link.FURLParameterText = "$Varnok$";
    ProtoClient().SetActive(true);
    ASSERT_TRUE(testkit::ProcessEventsUntil([] { return ProtoClient().IsLinkConnected(); }));
    TLoginRespWS resp;
    resp.LoginId = "kim01";
    resp.LoginResultType = TLoginResultWSType::lrSuccess;
    ClientCore().ProcessLoginResp(resp.ToJA());
    control.Clear();

    TMainForm* bar = NewBar();
    bar->show();
    bar->close();
    delete bar;
    auto loggedOut = [&] {
        const auto received = control.Received();
        return std::find(received.begin(), received.end(), R"([354,["kim01"]])") != received.end();
    };
    EXPECT_TRUE(testkit::ProcessEventsUntil(loggedOut)) << testing::PrintToString(control.Received());
    EXPECT_TRUE(testkit::ProcessEventsUntil([] { return !ProtoClient().Active(); }));
}

// ---- the picture --------------------------------------------------------------------------------------

TEST_F(MainFormTest, TheBarAsAPicture) {
    SetUser("e1");
    TMainForm* bar = NewBar();
    bar->show();
    const QImage image = testkit::Grab(bar);
    testkit::SavePicture(image, "MainFormTest_bar");
    ASSERT_EQ(image.height(), TMainForm::kClientHeight);
    // The bar's face at its left edge and between the button groups.
    EXPECT_EQ(image.pixelColor(1, 1), QColor(0x1F, 0x2A, 0x44));
    const QRect gap(
        bar->Button("MyMenuButton")->geometry().right() + 8, 2,
        bar->Button("NoticeButton")->geometry().left() - bar->Button("MyMenuButton")->geometry().right() - 16,
        30);
    ASSERT_GT(gap.width(), 0);
    EXPECT_EQ(testkit::CountInCell(image, gap, QColor(0x1F, 0x2A, 0x44)),
              (gap.width() - 4) * (gap.height() - 4));
    // A button of the bar, with its white caption.
    const QRect sp = bar->Button("SPLogicButton")->geometry();
    EXPECT_GT(testkit::CountInCell(image, sp, QColor(0x2C, 0x3B, 0x5E), 12), sp.width() * sp.height() / 3);
    EXPECT_GT(testkit::CountInCell(image, sp, Qt::white, 60), 10);
    // The logo is drawn over the face.
    const QRect logo = bar->Logo()->geometry();
    EXPECT_LT(testkit::CountInCell(image, logo, QColor(0x1F, 0x2A, 0x44)), logo.width() * logo.height() / 2);
}

}  // namespace

#include "MainFormTest.moc"
