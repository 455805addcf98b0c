// The commands that feed the stock master, supply/demand, moving averages, signal lists, themes, the
// market time and push notices.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DispatchTestKit.h"
#include "datastore/DayMAItems.h"
#include "datastore/StockThemes.h"
#include "foundation/DataTypes.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/Utils.h"

using namespace varnok;
using namespace varnok::dispatchtest;

namespace {

using Strings = std::vector<std::string>;

// Runs stock-related commands through the dispatcher and checks three kinds of result: what the
// stores hold, which messages were announced, and which lines were logged. Tests pass a command
// number and JSON data to Plain or Channel, the two tables a command can arrive by, then compare
// recorded texts. Rec and the log gather everything since the last clear, so a test that loads
// stocks first must drop the traces of that loading before it sends its command. FSender stands in
// as the sender of announced messages, and Calls holds what the stock list hook reported.
class StockCommands : public DispatchTest {
  protected:
    // The base setup runs first, and only then are the sender, the hook and the watches put in
    // place. The watches share one recorder, so texts of different message types stay in the order
    // they arrived, which the expected lists rely on.
    void SetUp() override {
        DispatchTest::SetUp();
        D.SetSender(&FSender);
        D.Hooks.OnStockListReceived = [this] {
            // the list is loaded by the time the core hears of it
            Calls.push_back("stocklist:" + std::to_string(StockItems().Count()));
        };
        Rec.Watch<TMsgStockItemChange>([](const TMsgStockItemChange& M) {
               return std::string(listtest::TypeText(M.ChangeType)) + ":" + M.StockItem->StockCode();
           })
            .Watch<TMsgStockSPItemChanged>(
                [](const auto& M) { return "sp-changed:" + M.Value()->StockCode(); })
            .Watch<TMsgStockScoreChanged>([](const auto& M) { return "score-changed:" + M.Value(); });
    }

    // The texts recorded so far, with "(other sender)" on a message of the dispatch that is not from its
    // sender; cleared.
    Strings Take() {
        // Texts and entries run in parallel: index i in one belongs to index i in the other. The
        // texts are copied before the clear, so the caller keeps them while the recorder starts
        // empty for the next command.
        Strings t = Rec.Texts();
        for (size_t i = 0; i < t.size(); ++i)
            if (Rec.Entries()[i].Type != typeid(TMsgStockItemChange) && Rec.Entries()[i].Sender != &FSender)
                t[i] += "(other sender)";
        Rec.Clear();
        return t;
    }

    // The single stock is put straight into the master, not through a command, so the stock list
    // hook adds nothing to Calls. Clearing the recorder and the log afterwards keeps the load
    // itself out of what a test compares.
    void LoadStocks() {
        StockItems().FromJA(TJson::array({StockJA("005930", "삼성전자", 70000)}));
        Rec.Clear();
        ClearLog();
    }

    // Only the address matters: it is handed to the dispatcher and compared with the sender of
    // recorded messages.
    int FSender = 0;
    Strings Calls;
    testkit::MessageRecorder Rec;
};

}  // namespace

// The three list commands build on each other, so their order decides the totals. Command 27
// brings 000660, which makes 1. Command 272 sends 000660 and 035720, of which only the second is
// new, which makes 2. Command 22 sends 005930 and 000660, adding one more, which makes 3, with
// 035720 still held.
TEST_F(StockCommands, StockListsRestartTheRequestSequenceAndOnlyTheFullOneIsSaved) {
    const std::string file = Base.File("data/stocks.json");
    Plain(
        27,
        TJson::array({J(
            R"([["000660","SK하이닉스",[45359,1,1,1,1,1,1],1,100,100,130,70,0,0,0,0,0],[1000,100,0,0,0,0,0],[],[],[],[]])")}));
    EXPECT_EQ(Calls, Strings{"stocklist:1"});
    // Read after both short lists, an empty result shows that neither of them wrote the stock
    // file. Only after command 22 does the file contain a code.
    EXPECT_EQ(testkit::ReadFile(file), "");
    Plain(272, J(R"([["000660"],["035720"]])"));
    EXPECT_EQ(testkit::ReadFile(file), "");
    Channel(22,
            TJson::array({StockJA("005930", "삼성전자", 70000), StockJA("000660", "SK하이닉스", 100000)}));
    EXPECT_EQ(StockItems().StockName("005930"), "삼성전자");
    EXPECT_NE(testkit::ReadFile(file).find("005930"), std::string::npos);
    // the compact list adds code-only stocks; the full list replaces the named ones
    EXPECT_EQ(Calls, (Strings{"stocklist:1", "stocklist:2", "stocklist:3"}));
    // Each line gives the number received and then the number held. For the last list these
    // differ, 2 received and 3 held, because 035720 stays from the list before.
    EXPECT_EQ(LogLines(), (Strings{">종목마스터(단순)|수신=1|전체=1", ">종목마스터(최소)|수신=2|전체=2",
                                   ">종목마스터|수신=2|전체=3"}));
}

TEST_F(StockCommands, SingleStockChangesAddUpdateAndRemove) {
    LoadStocks();
    // Command 28 takes the stock array followed by five further arrays, empty here, while command
    // 24 takes the form that StockJA builds. Both end in the same add, update and remove messages.
    const TJson simple =
        TJson::array({J(R"(["000660","SK하이닉스",[45359,1,1,1,1,1,1],1,100,100,130,70,0,0,0,0,0])"),
                      TJson::array(), TJson::array(), TJson::array(), TJson::array(), TJson::array()});
    // The data is change type, code, item, with 0 for add, 1 for update and 2 for remove. Type 3
    // two lines below must leave no message, and its name "X" must not reach the stock, which the
    // name check at the end confirms.
    Plain(24, TJson::array({0, "035720", StockJA("035720", "카카오", 50000)}));      // a new stock
    Plain(24, TJson::array({1, "005930", StockJA("005930", "삼성전자우", 70000)}));  // a held one
    Plain(24, TJson::array({3, "005930", StockJA("005930", "X", 1)}));               // no such change
    Plain(28, TJson::array({0, "000660", simple}));
    Plain(28, TJson::array({1, "000660", simple}));
    // A removal carries null in place of the item, so the item must not be read for type 2.
    // Command 24 is taken here from the channel table as well as from the plain one above.
    Channel(24, TJson::array({2, "035720", TJson()}));
    Plain(28, TJson::array({2, "000660", TJson()}));
    EXPECT_EQ(Take(),
              (Strings{"add:035720", "upd:005930", "add:000660", "upd:000660", "del:035720", "del:000660"}));
    EXPECT_EQ(StockItems().StockName("005930"), "삼성전자우");
    EXPECT_EQ(Exceptions(), Strings{});
}

TEST_F(StockCommands, StockFieldsChangeOnlyWhenTheServerSendsSomethingNew) {
    LoadStocks();
    // The cases run in order on the same stock, and the ones named "the same" only make sense
    // straight after the case that first set the value. Moving or inserting a case can therefore
    // change what a later one should announce.
    struct Case {
        const char* Name;
        bool ViaChannel;
        int Cmd;
        TJson Data;
        Strings Announced;
        Strings Lines;
    } cases[] = {
        {"new highs",
         true,
         70,
         J(R"(["005930",[80000,19000,90000,19000]])"),
         {"upd:005930"},
         {"신고가갱신>삼성전자|005930|[80000,19000,90000,19000]"}},
        {"the same highs: logged, not announced",
         true,
         70,
         J(R"(["005930",[80000,19000,90000,19000]])"),
         {},
         {"신고가갱신>삼성전자|005930|[80000,19000,90000,19000]"}},
        {"highs of a stock not held", true, 70, J(R"(["999999",[1,1,1,1]])"), {}, {}},
        {"supply/demand",
         false,
         130,
         TJson::array({"005930", SPJA("005930", 7)}),
         {"sp-changed:005930", "upd:005930"},
         {}},
        {"the same supply/demand", true, 130, TJson::array({"005930", SPJA("005930", 7)}), {}, {}},
        {"stock score", true, 220, J(R"(["005930",1,[50.5,60.5]])"), {"score-changed:005930"}, {}},
        {"the same stock score", true, 220, J(R"(["005930",1,[50.5,60.5]])"), {}, {}},
        {"another value id", true, 220, J(R"(["005930",2,[1,2]])"), {}, {}},
        {"standard price without code", true, 280, J(R"(["",71000])"), {}, {}},
        {"standard price of 0", true, 280, J(R"(["005930",0])"), {}, {}},
        {"standard price",
         true,
         280,
         J(R"(["005930",71000])"),
         {},
         {"기준가변경>=====>기준가변경|종목명=삼성전자|종목코드=005930|신규기준가=71,000|기존기준가=70,000"}},
        {"previous day candle",
         false,
         82,
         J(R"(["005930",[1709769600,69000,70000,68000,69500,1000,5],69000])"),
         {},
         {"전일봉_수신완료>005930|삼성전자|날짜=20240307|기준가=69,000"}},
        {"finance data", true, 90, J(R"(["005930",[1,[[0,"2023/12",100,10,5]]]])"), {"upd:005930"}, {}},
    };
    // The log is cleared before each case and Take clears the messages, so each case sees only its
    // own effects while the stock keeps its values from case to case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearLog();
        c.ViaChannel ? Channel(c.Cmd, c.Data) : Plain(c.Cmd, c.Data);
        EXPECT_EQ(Take(), c.Announced);
        Strings lines;
        // rfind with position 0 tests for a prefix. The lines starting with ">" and the debug
        // lines are left out, so a reception counts once, and exception lines are checked on their
        // own below.
        for (const auto& l : LogLines())
            if (l.rfind(">", 0) != 0 && l.rfind("Exception>", 0) != 0 && l.rfind("DEBUG", 0) != 0)
                lines.push_back(l);
        EXPECT_EQ(lines, c.Lines);
        EXPECT_EQ(Exceptions(), Strings{});
    }
    // The final values also prove what was ignored. The score is 60.5 from value id 1, not the 2
    // sent with id 2, and the standard price is 71000 although a price of 0 and a price without
    // code were sent before it. The previous day's close of 69500 is the fifth number of its
    // candle, while its standard price of 69000 comes from the element after the candle.
    const auto stock = StockItems().StockItem("005930");
    EXPECT_EQ(stock->NewHighPriceData().W52, 90000);
    EXPECT_EQ(stock->SPData().F, 7);
    EXPECT_EQ(stock->StockScoreData().SPScore, 60.5);
    EXPECT_EQ(stock->StockData().SP, 71000);
    EXPECT_EQ(stock->PrevDayCandle().C, 69500);
    EXPECT_EQ(stock->PrevDayCandle().StdPrice(), 69000);
    EXPECT_EQ(stock->FinanceDataYear().GetDataCount(), 1);
}

TEST_F(StockCommands, TicksGoToTheStockMasterAndOnToTheScreens) {
    LoadStocks();
    testkit::MessageRecorder ticks;
    ticks.Watch<TMsgCheDataRemote>(
        [](const auto& M) { return M.Value().SC + ":" + std::to_string(M.Value().Candle.C); });
    // The close is the fifth number of the tick array, 70050. The test looks for it both in the
    // message and in the stock's own candle, so a tick that reached only one of them would fail.
    Channel(40, J(R"(["005930",[45359.5,70000,70100,69900,70050,10,700000]])"));
    EXPECT_EQ(ticks.Texts(), Strings{"005930:70050"});
    EXPECT_EQ(ticks.Entries()[0].Sender, &FSender);
    EXPECT_EQ(StockItems().StockItem("005930")->Candle().C, 70050);
}

TEST_F(StockCommands, DayCandlesAreHandedToTheScreensWithTheStockName) {
    LoadStocks();
    testkit::MessageRecorder rec;
    rec.Watch<TMsgDayCandles>([](const TMsgDayCandles& M) {
        return M.StockCode + "|" + M.StockName + "|" + JsonToText(M.DayCandlesJA);
    });
    Plain(52, J(R"(["005930",[[1709769600,1,1,1,1,1,1]]])"));
    // A code the master does not hold is still announced, with an empty name. An empty array
    // counts as candles too; only null suppresses the message.
    Plain(52, J(R"(["999999",[]])"));
    Plain(52, J(R"(["005930",null])"));  // no candles: nothing
    EXPECT_EQ(rec.Texts(), (Strings{"005930|삼성전자|[[1709769600,1,1,1,1,1,1]]", "999999||[]"}));
    EXPECT_EQ(rec.Entries()[0].Sender, &FSender);
}

TEST_F(StockCommands, SupplyDemandSetIsSavedLoggedAndAnnouncedAsLoaded) {
    testkit::MessageRecorder rec;
    // The text is made at the moment of delivery and holds the number of log lines so far. "loaded
    // after 1 lines" therefore proves that the reception line was logged before the announcement;
    // swapping the two would give 0.
    rec.Watch<TMsgSPItemsLoaded>(
        [this](const auto&) { return "loaded after " + std::to_string(LogLines().size()) + " lines"; });
    Channel(32, TJson::array({SPJA("005930", 1), SPJA("000660", 2)}));
    EXPECT_EQ(SPItems().Count(), 2);
    EXPECT_NE(testkit::ReadFile(Base.File("data/sp.json")).find("000660"), std::string::npos);
    EXPECT_EQ(LogLines(), Strings{">매매주체(수급)|수신=2|전체=2"});
    EXPECT_EQ(rec.Texts(), Strings{"loaded after 1 lines"});
    EXPECT_EQ(rec.Entries()[0].Sender, &FSender);

    // Here the change type comes first and the code second. The update replaces the whole set's
    // figure of 1 with 9, and the removal in the channel table needs no item.
    Plain(34, TJson::array({1, "005930", SPJA("005930", 9)}));
    EXPECT_EQ(SPItems().Item("005930")->Data().F, 9);
    Channel(34, J(R"([2,"000660",null])"));
    EXPECT_EQ(SPItems().Item("000660"), nullptr);
}

// Each of the four lists is first filled whole and then changed singly, so the counts at the end
// depend on both halves.
TEST_F(StockCommands, SignalListsAndRankingsTakeWholeListsAndChanges) {
    const char* sp = R"(["005930",["005930",45356,0,10,20,30,40],[5,0,0,0,1]])";
    Plain(152, TJson::array({J(sp)}));
    Channel(162, J(R"([["005930",[3,0,0,0,1]],["000660",[3,0,0,0,1]]])"));
    Plain(212, J(R"([["000660"]])"));
    Channel(216, J(R"([["000660"],["005930"]])"));
    EXPECT_EQ(
        LogLines(),
        (Strings{">--------> 수급로직|수신|전체=1", "수급주문>--------> 수급로직|수신|전체=1",
                 ">--------> 차트급소|수신|전체=2", "차트급소>--------> 차트급소|수신|전체=2",
                 ">======> 상승률 상위 100종목|수신|Count=1", ">======> 거래량 상위 100종목|수신|Count=2",
                 "VolRank>======> 거래량 상위 100종목|수신|Count=2"}));
    // the code comes first, the change type second; a removal needs no item array
    Channel(154, J(R"(["005930",2])"));
    Plain(164, J(R"(["035720",0,["035720",[3,0,0,0,1]]])"));
    Plain(214, J(R"(["005930",1,["005930"]])"));
    Channel(217, J(R"(["000660",2])"));
    Channel(217, J(R"(["005930",7,["005930"]])"));  // no such change
    // From the lists above: the first had 1 and loses it, leaving 0. The second had 2 and gains
    // 035720, giving 3. The rise ranking held only 000660, so the update for 005930 acted as an
    // add. The volume ranking had 2 and loses 000660; the unknown type 7 changes nothing, leaving
    // 1.
    EXPECT_EQ(SPLogicItems().Count(), 0);
    EXPECT_EQ(VPLogicItems().Count(), 3);
    EXPECT_TRUE(CRRankLogicItems().Exists("005930"));
    EXPECT_EQ(VolRankLogicItems().Count(), 1);
    EXPECT_EQ(Exceptions(), Strings{});
}

TEST_F(StockCommands, MovingAveragesWholeSetAndOneStock) {
    Plain(62, TJson::array());
    // The count in the expected line is read from the store itself, so the test fixes the form of
    // the line and not a number of its own.
    EXPECT_EQ(LogLines(), Strings{"수신_이평>이평수신|Count=" + std::to_string(DayMAItems().Count())});
    Channel(64, J(R"(["005930",0,["005930",[[1709769600],[[5,[10]]]]]])"));
    EXPECT_NE(DayMAItems().Find("005930"), nullptr);
    Channel(64, J(R"(["005930",2,null])"));
    EXPECT_EQ(DayMAItems().Find("005930"), nullptr);
    Plain(64, J(R"(["005930",0,["005930",[[1709769600],[[5,[10]]]]]])"));  // only a channel publish
    // The removal just before is what gives this check its meaning: the store is empty for that
    // code, so a plain command 64 that was wrongly handled would make the item appear again.
    EXPECT_EQ(DayMAItems().Find("005930"), nullptr);
}

TEST_F(StockCommands, ThemesAreLoggedWhenTheTreeTookThem) {
    LoadStocks();
    Channel(202, J(R"([["G1","그룹",0,[["T1",[["005930"]]]]]])"));
    auto& themes = StockThemesCore();
    Strings received;
    // Only reception lines are kept, since the tree may log lines of its own while it takes the
    // data.
    for (const auto& l : LogLines())
        if (l.find("테마|수신") != std::string::npos) received.push_back(l);
    EXPECT_EQ(received,
              (Strings{Format(">--------> 테마|수신|테마그룹=%d|테마=%d|테마종목=%d",
                              {themes.ThemeGroupCount(), themes.ThemeCount(), themes.ThemeStockCount()}),
                       Format("테마>--------> 테마|수신|테마그룹=%d|테마=%d|테마종목=%d",
                              {themes.ThemeGroupCount(), themes.ThemeCount(), themes.ThemeStockCount()})}));
    EXPECT_EQ(themes.ThemeGroupCount(), 1);
    ClearLog();
    Channel(202, J(R"([["G1","그룹",0,7]])"));  // the tree logs what it did not take; no reception line
    for (const auto& l : LogLines()) EXPECT_EQ(l.find("테마|수신"), std::string::npos) << l;
    // The rejected list leaves the group count at 1, as it was after the accepted one. The tree is
    // then emptied so the group is not left behind.
    EXPECT_EQ(themes.ThemeGroupCount(), 1);
    themes.Clear();
}

TEST_F(StockCommands, MarketTimeSetsTheMarketStateAndAnnouncesThePhase) {
    // The opening and closing times sit on 30 December 1899, day zero of this date type, so they
    // are pure fractions of a day: 9:00 is 0.375. The trading date is held apart from them.
    TMarketTimeData hours;
    hours.Date = EncodeDateTime(2024, 3, 8);
    hours.OpenTime = EncodeDateTime(1899, 12, 30, 9, 0, 0);
    hours.CloseTime = EncodeDateTime(1899, 12, 30, 15, 30, 0);
    const TDateTime serverTime = EncodeDateTime(2024, 3, 8, 9, 0, 5);
    testkit::MessageRecorder rec;
    // The last part compares the global state with the message while the message is being
    // delivered, and to_string turns the true result into "1". If the state were set after the
    // announcement, the text would end in "0".
    rec.Watch<TMsgMarketTimeType>([](const TMsgMarketTimeType& M) {
        return std::to_string(static_cast<int>(M.MarketTimeType)) + "|" +
               DateTimeToText(M.ServerTime, false) + "|" + M.MarketTimeData.ToJsonText(true) + "|" +
               std::to_string(GlobalData().MarketTimeType() ==
                              M.MarketTimeType);  // set before the announcement
    });
    Plain(340, TJson::array({4, serverTime, hours.ToJA()}));
    const auto& global = GlobalData();
    EXPECT_EQ(global.MarketTimeType(), TMarketTimeType::mtOpen);
    EXPECT_EQ(global.MarketTimeServerTime(), serverTime);
    EXPECT_EQ(global.MarketTimeData().ToJsonText(true), hours.ToJsonText(true));
    EXPECT_EQ(rec.Texts(), Strings{"4|2024-03-08 09:00:05|" + hours.ToJsonText(true) + "|1"});
    EXPECT_EQ(rec.Entries()[0].Sender, &FSender);
    const std::string line =
        "=======> 마켓시간|TimeTypeName=" + MarketTimeTypeToStr(TMarketTimeType::mtOpen) +
        "|TimeType=4|ServerTime=2024-03-08 09:00:05|TimeData=" + hours.ToJsonText(true);
    EXPECT_EQ(LogLines(), (Strings{">" + line, "마켓타임>" + line}));
}

TEST_F(StockCommands, PushNoticesAreTrimmed) {
    testkit::MessageRecorder rec;
    rec.Watch<TMsgPush>([](const TMsgPush& M) { return M.Title + "|" + M.BodyText; });
    // In the raw literal the \r\n is a JSON escape, so the parser turns it into a real line break
    // and the trimming has something to remove. Blanks inside the body, as between its two words,
    // stay.
    Channel(300, J(R"(["  공지 ","본문 내용\r\n"])"));
    Channel(300, J(R"(["제목만"])"));  // too short: dropped and logged
    EXPECT_EQ(rec.Texts(), Strings{"공지|본문 내용"});
    EXPECT_EQ(rec.Entries()[0].Sender, &FSender);
    EXPECT_EQ(Exceptions().size(), 1u);
}
