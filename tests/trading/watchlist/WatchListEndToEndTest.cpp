// The watch-list window against the local account server: the list is edited from the window (three
// stocks added, one moved, a blank row inserted), the sessions and the server start again, and the
// window shows the list in the same order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "datastore/StockItems.h"
#include "foundation/CustomProtocols.h"
#include "foundation/Events.h"
#include "foundation/MySettings.h"
#include "kit/FakeServices.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"
#include "kit/widgets/ChartRowRecorder.h"
#include "kit/widgets/GridTestKit.h"
#include "sessions/JOClientCore.h"
#include "sessions/JOLoginRecords.h"
#include "sessions/ScreenSession.h"
#include "trading/StockSelectForm.h"
#include "trading/WatchStocksDialogs.h"
#include "trading/WatchStocksForm.h"
#include "uikit/FormHolders.h"

using namespace varnok;

namespace {

// The windows' face over the account-server session alone (the data server's login, which names the
// user elsewhere, is not part of this case): watch commands go to the session under its user.
class TAccountOnlySession final : public IScreenSession {
  public:
    bool IsDataServerConnected() const override { return false; }
    bool IsAccountServerConnected() const override { return JOClientCore().IsConnected(); }
    std::string UserId() const override { return JOClientCore().UserId(); }
    std::string MyCpId() const override { return {}; }
    bool IsMarketLinkConnected() const override { return true; }
    TServerRequestState RequestStockItems() override { return Waits(); }
    TServerRequestState RequestStockThemes() override { return Waits(); }
    TServerRequestState RequestMarketTimeType() override { return Waits(); }
    TServerRequestState RequestDataItems(int32_t, int32_t) override { return Waits(); }
    TServerRequestState RequestKWFilterStockItems(const std::vector<std::string>&) override {
        return Waits();
    }
    TServerRequestState RequestDayCandles(const std::string&) override { return Waits(); }
    TServerRequestState RequestDataItem(int32_t, const std::string&, int32_t) override { return Waits(); }
    void SubscribeTopic(const std::string&) override {}
    void AddTopicRef(const std::string&) override {}
    void RemoveTopicRef(const std::string&) override {}
    TServerRequestState RequestPointHistory(int32_t, int32_t) override { return Waits(); }
    std::shared_ptr<const TJson> PushList() const override { return nullptr; }
    TServerRequestState RequestWatchGroup(int32_t ADataId) override {
        return JOClientCore().SendWatchStocksItems(UserId(), ADataId);
    }
    TServerRequestState RequestWatchGroupInsert(int32_t ADataId, const TJson& ARowJA) override {
        return JOClientCore().SendWatchStocksInsert(UserId(), ADataId, ARowJA);
    }
    TServerRequestState RequestWatchGroupRemove(int32_t ADataId, const TJson& ARowJA) override {
        return JOClientCore().SendWatchStocksRemove(UserId(), ADataId, ARowJA);
    }
    TServerRequestState RequestWatchGroupMove(int32_t ADataId, int32_t ASourceIdx,
                                              int32_t ATargetIdx) override {
        return JOClientCore().SendWatchStocksMove(UserId(), ADataId, ASourceIdx, ATargetIdx);
    }
    TServerRequestState RequestWatchGroupReplace(int32_t ADataId, const TJson& ARowJA) override {
        return JOClientCore().SendWatchStocksReplace(UserId(), ADataId, ARowJA);
    }
    TServerRequestState RequestWatchGroupHighlighted(int32_t ADataId, int32_t AIdx, bool AIsHighlighted,
                                                     const std::string& AStockCode) override {
        return JOClientCore().SendWatchStocksHighlighted(UserId(), ADataId, AIdx, AIsHighlighted, AStockCode);
    }
    TServerRequestState RequestWatchGroupAvgPrice(int32_t ADataId, int32_t AIdx, int32_t AAvgPrice,
                                                  const std::string& AStockCode) override {
        return JOClientCore().SendWatchStocksAvgPrice(UserId(), ADataId, AIdx, AAvgPrice, AStockCode);
    }

  private:
    // The data server's link is never up here: its requests wait.
    static TServerRequestState Waits() { return TServerRequestState::srWaiting; }
};

class WatchListEndToEndTest : public testing::Test {
  protected:
    void SetUp() override {
        testkit::LoadStocks({{"005930", "삼성전자", 1, 70000, 71000},
                             {"000660", "SK하이닉스", 1, 130000, 128000},
                             {"035420", "NAVER", 1, 200000, 190000},
                             {"035720", "카카오", 2, 40000, 41000},
                             {"068270", "셀트리온", 1, 150000, 150000},
                             {"005380", "현대차", 1, 200000, 200000}});
        UseScreenSession(std::make_unique<TAccountOnlySession>());
        WatchFile = QString::fromStdString(Base.File("watch.json"));
    }
    void TearDown() override {
        FreeStockSelectForm();
        FreeOneForm<TWatchStocksForm>();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        JOClientCore().SetActive(false);
        Server.Stop();
    }
    // The server (again on its port and its file) and the session to it, logged in.
    void StartSessions() {
        const QString port = QString::number(Port);
        ASSERT_TRUE(Server.StartPython("accountserver.py", {"--port", port, "--watch-file", WatchFile}));
        Port = Server.Port();
        MySettings().JO()["Servers"]["AccountServer"] = "127.0.0.1:" + std::to_string(Server.Port());
        JOClientCore().SetActive(true);
        const bool connected = testkit::ProcessEventsUntil([] { return JOClientCore().IsConnected(); });
        ASSERT_TRUE(connected) << JOClientCore().WebSocketClient().Url() << " " << Server.Output();
        EventBusEx().Post(nullptr, TLoginReq::Create("demo", "demo1234", false, TOpenApiType::oatNone));
        ASSERT_TRUE(testkit::ProcessEventsUntil([] { return JOClientCore().UserId() == "demo"; }));
    }
    // The sessions end and the local lists with them; the server ends too.
    void StopSessions() {
        FreeOneForm<TWatchStocksForm>();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        JOClientCore().SetActive(false);
        WatchStockItemsCore().Clear();
        Server.Stop();
    }
    TWatchStocksForm* OpenForm() {
        TWatchStocksForm* form = GetWatchStocksForm();
        form->ShowForm();
        return form;
    }
    // What the grid shows, row by row: the stock's code or the blank row's text.
    static std::vector<std::string> Shown(TWatchStocksForm* AForm) {
        std::vector<std::string> rows;
        for (PVirtualNode n : AForm->VST()->Nodes()) {
            const TWatchStockData* d = TWatchStockVST::RowData(TStockListVST::Row(n));
            rows.push_back(d ? (d->NodeType == ntBlank ? "[" + d->BlankText + "]" : d->StockCode) : "?");
        }
        return rows;
    }
    bool WaitShown(TWatchStocksForm* AForm, const std::vector<std::string>& AExpected) {
        return testkit::ProcessEventsUntil([&] { return Shown(AForm) == AExpected; }, 8000);
    }

    testkit::TempBaseDir Base;
    testkit::FakeClock Clock;
    testkit::FakeDialogs Dialogs;
    testkit::ChartRowRecorder Charts;
    testkit::LocalServer Server;
    QString WatchFile;
    int Port = 0;  // free at the first start, then the same (the session keeps its address)
};

TEST_F(WatchListEndToEndTest, AnEditedListComesBackAfterARestart) {
    ASSERT_NO_FATAL_FAILURE(StartSessions());
    TWatchStocksForm* form = OpenForm();
    std::vector<std::string> expected = {"005930", "000660", "[반도체]", "035420"};
    ASSERT_TRUE(WaitShown(form, expected)) << testing::PrintToString(Shown(form));

    // Three stocks added at the end with the picker.
    for (const char* code : {"035720", "068270", "005380"}) {
        form->VST()->SetFocusedNode(nullptr);
        form->InsertStock();
        StockSelectForm()->StockComboBox()->setEditText(code);
        expected.push_back(code);
        ASSERT_TRUE(WaitShown(form, expected)) << code << " " << testing::PrintToString(Shown(form));
    }
    // The last one moved up one place.
    form->VST()->SetFocusedNode(form->VST()->Nodes()[6]);
    form->MoveUpStock();
    std::swap(expected[5], expected[6]);
    ASSERT_TRUE(WaitShown(form, expected)) << testing::PrintToString(Shown(form));
    // A blank row after the first row.
    form->VST()->SetFocusedNode(form->VST()->Nodes()[0]);
    auto* poll = new QTimer();
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        auto* dialog = qobject_cast<TWatchStocksBlankSettingsForm*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll->stop();
        poll->deleteLater();
        dialog->BlankEdit()->setText("관심 2군");
        dialog->accept();
    });
    poll->start();
    form->InsertBlank();
    expected.insert(expected.begin() + 1, "[관심 2군]");
    ASSERT_TRUE(WaitShown(form, expected)) << testing::PrintToString(Shown(form));
    const QImage picture = testkit::Grab(form);
    testkit::SavePicture(picture, "watch-list-edited");

    // Everything starts again: the list comes from the server in the same order.
    StopSessions();
    ASSERT_NO_FATAL_FAILURE(StartSessions());
    form = OpenForm();
    EXPECT_TRUE(WaitShown(form, expected)) << testing::PrintToString(Shown(form));
    EXPECT_EQ(form->WatchStockItems()->StockCount(), 6) << "blank rows are no stocks";
}

}  // namespace

namespace {

// The account server ends under an open watch list: the status line says so, an insert says in words
// that it was not made and changes nothing; the server back, the same insert is made and is there after
// the next start.
TEST_F(WatchListEndToEndTest, WithTheServerEndedAnInsertSaysItWasNotMadeAndTheStatusSaysSo) {
    ASSERT_NO_FATAL_FAILURE(StartSessions());
    TWatchStocksForm* form = OpenForm();
    std::vector<std::string> expected = {"005930", "000660", "[반도체]", "035420"};
    ASSERT_TRUE(WaitShown(form, expected)) << testing::PrintToString(Shown(form));
    EXPECT_EQ(form->StatusText(), "서버 접속 정상");

    Server.Stop();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return form->StatusText() == "서버 접속 끊김"; }));
    form->VST()->SetFocusedNode(nullptr);
    form->InsertStock();
    EXPECT_FALSE(StockSelectFormIsShowing());
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Msg, "서버와 연결이 끊어져 관심종목을 변경하지 못했습니다.");
    // Asked for again while the server is down (Ctrl+R): the rows stay, the request waits.
    form->RequestItems();
    EXPECT_EQ(Shown(form), expected);

    ASSERT_TRUE(
        Server.StartPython("accountserver.py", {"--port", QString::number(Port), "--watch-file", WatchFile}));
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return form->StatusText() == "서버 접속 정상"; }, 15000));
    form->VST()->SetFocusedNode(nullptr);
    form->InsertStock();
    StockSelectForm()->StockComboBox()->setEditText("035720");
    expected.push_back("035720");
    ASSERT_TRUE(WaitShown(form, expected)) << testing::PrintToString(Shown(form));

    StopSessions();
    ASSERT_NO_FATAL_FAILURE(StartSessions());
    form = OpenForm();
    EXPECT_TRUE(WaitShown(form, expected)) << testing::PrintToString(Shown(form));
}

}  // namespace
