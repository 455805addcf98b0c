// The plain and channel tables, clearing (180), the end of the program (260) and malformed data.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DispatchTestKit.h"
#include "datastore/WhiteCL.h"
#include "foundation/ProtocolMessages.h"

using namespace varnok;
using namespace varnok::dispatchtest;

namespace {

using Strings = std::vector<std::string>;

// What the hooks were asked to do, in order.
struct HookCalls {
    // All hooks write into this one list, so it also shows their order among each other, for
    // example that the message box comes before the termination.
    Strings Calls;
    // The hooks keep the address of this object, so it must stay where it is for as long as the
    // dispatcher may call them.
    void Install(TDataDispatch& AD) {
        AD.Hooks.OnStockListReceived = [this] { Calls.push_back("stocklist"); };
        AD.Hooks.OnLoginResp = [this](const TJson& A) { Calls.push_back("login:" + JsonToText(A)); };
        AD.Hooks.OnKickout = [this] { Calls.push_back("kickout"); };
        AD.Hooks.OnShowMessage = [this](const std::string& AText, const std::string& ACaption, int AMs) {
            Calls.push_back("box:" + AText + "|" + ACaption + "|" + std::to_string(AMs));
        };
        AD.Hooks.OnTerminate = [this] { Calls.push_back("terminate"); };
    }
};

// Gives each test a dispatcher with recording hooks, one held stock, an empty white list and a
// clean log. The stock and the white list are filled directly, not by commands, and the log is
// cleared last so that none of this shows up in a test's comparison.
class Tables : public DispatchTest {
  protected:
    void SetUp() override {
        DispatchTest::SetUp();
        Hooks.Install(D);
        StockItems().FromJA(TJson::array({StockJA("005930", "삼성전자", 70000)}));
        WhiteCL().FromJA(TJson::array());
        ClearLog();
    }
    HookCalls Hooks;
};

}  // namespace

TEST_F(Tables, ACommandOfOneTableIsIgnoredInTheOther) {
    testkit::MessageRecorder rec;
    rec.Watch<TMsgCheDataRemote>([](const auto&) { return std::string("tick"); })
        .Watch<TMsgStockItemChange>([](const auto& M) { return "stock:" + M.StockItem->StockCode(); })
        .Watch<TMsgClearData>([](const auto&) { return std::string("clear"); })
        .Watch<TMsgPush>([](const auto& M) { return "push:" + M.Title; })
        .Watch<TMsgDayCandles>([](const auto& M) { return "candles:" + M.StockCode; });
    // Everything a command did: messages, hook calls and log lines.
    const auto effects = [&] {
        // Collects and then resets. The order is fixed: messages, hook calls, log lines, then
        // store contents, and the Effect lists below must be written in that order. For command
        // 260 this gives the box, the termination and only then the two log lines, whatever order
        // they happened in.
        Strings all = rec.Texts();
        all.insert(all.end(), Hooks.Calls.begin(), Hooks.Calls.end());
        for (const auto& l : LogLines()) all.push_back("log:" + l);
        // Some commands in the table are recognised by what a store holds afterwards: 102 by the
        // white list and 112 by the black list. Store contents are not reset here, so the loop
        // does that itself.
        if (WhiteCL().Contains("005930")) all.push_back("whitelist");
        if (BlackList().IsBlackListed("005930")) all.push_back("blacklist");
        if (StockItems().Exists("000660")) all.push_back("000660");
        rec.Clear();
        Hooks.Calls.clear();
        ClearLog();
        return all;
    };
    // Each case names the table that holds the command and what it does there. The same data is
    // sent to the other table first, so silence there cannot be blamed on bad data.
    struct Case {
        int Cmd;
        bool ChannelOnly;
        TJson Data;
        Strings Effect;  // in the table that holds the command
    } cases[] = {
        {40, true, J(R"(["005930",[45359.5,70000,70100,69900,70050,10,700000]])"), {"tick"}},
        {70,
         true,
         J(R"(["005930",[80000,19000,90000,19000]])"),
         {"stock:005930", R"(log:신고가갱신>삼성전자|005930|[80000,19000,90000,19000])"}},
        {90, true, J(R"(["005930",[1,[[0,"2023/12",100,10,5]]]])"), {"stock:005930"}},
        {180,
         true,
         TJson::array(),
         {"clear", "log:>======> 데이터 초기화 수신/실행", "log:초기화>======> 데이터 초기화 수신/실행"}},
        {260,
         true,
         J(R"(["bye"])"),
         {"box:bye|알림|3000", "terminate", "log:>클라이언트 종료|Msg=bye",
          "log:SYSTEM>클라이언트 종료|Msg=bye"}},
        {300, true, J(R"(["title","body"])"), {"push:title"}},
        {28,
         false,
         TJson::array(
             {0, "000660",
              TJson::array({J(R"(["000660","SK하이닉스",[45359,1,1,1,1,1,1],1,100,100,130,70,0,0,0,0,0])"),
                            TJson::array(), TJson::array(), TJson::array(), TJson::array(),
                            TJson::array()})}),
         {"stock:000660", "000660"}},
        {52, false, J(R"(["005930",[[1709856000,1,1,1,1,1,1]]])"), {"candles:005930"}},
        {102, false, J(R"(["005930"])"), {"whitelist"}},
        {112, false, J(R"([["005930","이유",45359,"삼성전자"]])"), {"blacklist"}},
        {272, false, J(R"([["005930"]])"), {"stocklist", "log:>종목마스터(최소)|수신=1|전체=1"}},
        {292, false, J(R"(["id","pw",1,0])"), {R"(login:["id","pw",1,0])"}},
        {294, false, TJson::array(), {"kickout"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Cmd);
        // Cases must not see each other's stores. Command 28 leaves 000660 behind; without this
        // removal every later case would report it, and command 272 would log a total of 2 instead
        // of 1.
        StockItems().Remove("000660");
        WhiteCL().FromJA(TJson::array());
        BlackList().Clear();
        // The result is thrown away on purpose: the call only drains the messages and log lines
        // that the resets above may have caused.
        effects();
        // the other table: nothing at all
        c.ChannelOnly ? Plain(c.Cmd, c.Data) : Channel(c.Cmd, c.Data);
        // This must run before the command goes to its own table, as the effects of a handled
        // command would hide whether the wrong table had done anything.
        EXPECT_EQ(effects(), Strings{});
        // its own table
        c.ChannelOnly ? Channel(c.Cmd, c.Data) : Plain(c.Cmd, c.Data);
        EXPECT_EQ(effects(), c.Effect);
    }
}

TEST_F(Tables, Command172IsInBothTablesAndDoesNothing) {
    testkit::MessageRecorder rec;
    rec.Watch<TMsgCustomItemChange>().Watch<TMsgStockItemChange>().Watch<TMsgClearData>();
    Plain(172, J(R"([1,0,5,"09:00:00"])"));
    Channel(172, J(R"([1,0,5,"09:00:00"])"));
    // An object instead of an array makes other commands log an exception, as in the malformed
    // data test. The empty log below thus shows that 172 does not even look at its data.
    Channel(172, J(R"({"not":"an array"})"));
    EXPECT_EQ(rec.Count(), 0u);
    EXPECT_EQ(Hooks.Calls, Strings{});
    EXPECT_EQ(LogLines(), Strings{});
}

// ---- 180 ----

TEST_F(Tables, ClearDataAnnouncesFirstThenEmptiesTheNamedStoresOnly) {
    // Builds the item with the store's own reader and adds it directly, so one sample line per
    // store is enough and no command is involved.
    const auto fill = [](auto& AStore, const char* ASample) {
        AStore.AddOrUpdate(AStore.ItemFromJA(J(ASample)));
    };
    SPItems().AddOrUpdate(SPData("005930", 5));
    fill(SPLogicItems(), R"(["005930",["005930",45356,0,10,20,30,40],[5,0,0,0,1]])");
    fill(VPLogicItems(), R"(["005930",[3,0,0,0,1]])");
    fill(CRRankLogicItems(), R"(["000660"])");
    fill(VolRankLogicItems(), R"(["000660"])");
    fill(StockScoreTotalItems(), R"(["005930",7])");
    fill(StockScoreChartItems(), R"(["005930",7])");
    fill(StockScoreSPItems(), R"(["005930",7])");
    fill(StockScoreChangeItems(), R"(["005930",7])");  // kept
    fill(TopSPItemsFK(), R"(["005930"])");
    fill(TopSPItemsF(), R"(["005930"])");
    fill(TopSPItemsK(), R"(["005930"])");
    fill(*HPriceItemsCore().Items(110), R"(["000009"])");
    fill(TopDeclineStockItems(), R"(["005930"])");
    fill(PerfGoldLogicItems(), R"(["005930",1,0])");
    fill(TopBizProfitsItems(), R"(["005930",[1,"2023/4",100,10,5,0,0,0]])");
    fill(PFTurnAroundLogicItems(), R"(["005930",0,0])");
    fill(MChartDataItemsKospi(), R"(["0931",2650.5])");
    fill(MChartDataItemsKosdaq(), R"(["0931",850.5])");
    fill(TopMarketCapItemsAll(), R"(["005930",1,1])");         // kept
    fill(ExpertItems(), R"(["7","Kim","http://x","[]",1])");   // kept
    fill(DailySPItems(), R"(["005930",[[45359,10,2,3,4]]])");  // kept
    const auto stock = StockItems().StockItem("005930");
    // These figures and the volume asserted below are set apart from zero on purpose. Without a
    // starting value of 9 and 100, the zeros expected after the clearing would prove nothing.
    stock->SetSPData(SPData("005930", 9));
    ASSERT_EQ(stock->Candle().V, 100u);

    // The recorder is made only after the stores are filled, so the texts hold what the clearing
    // announces and not the additions before it.
    testkit::MessageRecorder rec;
    rec.Watch<TMsgClearData>([](const auto&) { return std::string("clear"); })
        .Watch<TMsgSPItemChange>([](const auto& M) { return "sp:" + M.SPItem->StockCode(); })
        .Watch<TMsgSPLogicItemChange>([](const auto& M) { return "splogic:" + M.StockCode; })
        .Watch<TMsgVPLogicItemChange>([](const auto& M) { return "vplogic:" + M.StockCode; })
        .Watch<TMsgCRRankLogicItemChange>([](const auto& M) { return "crrank:" + M.StockCode; })
        .Watch<TMsgCustomItemChange>([](const TMsgCustomItemChange& M) {
            // A change that is not a removal would show up as "other#". The item id is the store's
            // key, which can be more than the code: the item in 150 is announced as 005930\|1\|.
            return (M.ChangeType == icRemove ? "del#" : "other#") + std::to_string(M.DataId) + ":" + M.ItemId;
        });
    // The command needs no data, so null is enough to run it.
    Channel(180, TJson());
    // The whole sequence is compared, so the order of clearing is part of the test: the general
    // message first, then one removal per item, store by store. The order is not numeric, as 154
    // comes before 152, so a store added to the clearing needs its text at the matching place.
    EXPECT_EQ(rec.Texts(), (Strings{"clear", "sp:005930", "splogic:005930", "vplogic:005930", "crrank:000660",
                                    "del#15:000660", "del#22:005930", "del#24:005930", "del#26:005930",
                                    "del#30:005930", "del#32:005930", "del#34:005930", "del#110:000009",
                                    "del#140:005930", "del#150:005930|1|", "del#154:005930",
                                    "del#152:005930|0|", "del#510:0931", "del#512:0931"}));
    // The stores that are kept have one item each, as filled above. They also have no removal in
    // the sequence just compared, so they were not emptied and refilled either.
    EXPECT_EQ(StockScoreChangeItems().Count(), 1);
    EXPECT_EQ(TopMarketCapItemsAll().Count(), 1);
    EXPECT_EQ(ExpertItems().Count(), 1);
    EXPECT_EQ(DailySPItems().Count(), 1);
    // every stock loses its supply/demand figures and the day's trading
    EXPECT_EQ(stock->SPData().F, 0);
    EXPECT_EQ(stock->Candle().V, 0u);
    EXPECT_EQ(LogLines(),
              (Strings{">======> 데이터 초기화 수신/실행", "초기화>======> 데이터 초기화 수신/실행"}));
}

// ---- 260 ----

TEST_F(Tables, TerminateAppEndsTheProgramInEveryCase) {
    // Termination must not depend on the data: it is expected for a text, an empty text, an empty
    // array, null and an object in place of the text. In the last case the exception is logged and
    // the program still ends. Only a text that is not empty opens the box.
    struct Case {
        const char* Name;
        TJson Data;
        Strings Calls;
        Strings Lines;
    } cases[] = {
        {"a message",
         J(R"(["서버 점검"])"),
         {"box:서버 점검|알림|3000", "terminate"},
         {">클라이언트 종료|Msg=서버 점검", "SYSTEM>클라이언트 종료|Msg=서버 점검"}},
        {"an empty text",
         J(R"([""])"),
         {"terminate"},
         {">클라이언트 종료|Msg=", "SYSTEM>클라이언트 종료|Msg="}},
        {"an empty data array", TJson::array(), {"terminate"}, {}},
        {"no data array", TJson(), {"terminate"}, {}},
        {"a message of the wrong kind",
         J(R"([{"a":1}])"),
         {"terminate"},
         {">TDataDispatch.ProcessChannelPublish|DataCmd=260|Exception=",
          "Exception>TDataDispatch.ProcessChannelPublish|DataCmd=260|Exception="}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Hooks.Calls.clear();
        ClearLog();
        Channel(260, c.Data);
        EXPECT_EQ(Hooks.Calls, c.Calls);
        // An assertion that stops the test, because the loop below uses the same index for both
        // lists and would read past the end if fewer lines were logged.
        ASSERT_EQ(LogLines().size(), c.Lines.size());
        // Compares only the beginning of each line, since the exception lines go on with the
        // parser's own wording, which the case leaves open.
        for (size_t i = 0; i < c.Lines.size(); ++i)
            EXPECT_EQ(LogLines()[i].rfind(c.Lines[i], 0), 0u) << LogLines()[i];
    }
    // without hooks nothing happens and nothing escapes
    TDataDispatch bare;
    bare.ProcessChannelPublish("", TJson(), "", 260, J(R"(["bye"])"));
}

TEST_F(Tables, LoginResponseAndKickoutGoToTheCore) {
    Plain(292, TJson());  // no data: nothing to hand over
    Plain(292, J(R"(["id","pw",0,2])"));
    Plain(294, TJson());
    // Null data stops the login response but not the kickout, which carries nothing to hand over.
    // That is why three commands lead to two calls.
    EXPECT_EQ(Hooks.Calls, (Strings{R"(login:["id","pw",0,2])", "kickout"}));
}

// ---- malformed data ----

TEST_F(Tables, MalformedDataDropsTheCommandWithOneLogLine) {
    // A copy of the values before the cases run, compared at the end to show that the new-high
    // array that is too short did not change even the elements it did bring.
    const auto stock = StockItems().StockItem("005930");
    const TNewHighPriceData highs = stock->NewHighPriceData();
    // Every case expects at most one exception line. Where a list or data set rejects an item
    // itself, its own line is the one expected, so the dispatcher must not log a second one for
    // the same command.
    struct Case {
        const char* Name;
        bool ViaChannel;
        int Cmd;
        TJson Data;
        const char* Line;  // the one "Exception" line, or its beginning; "" for none
    } cases[] = {
        {"no data", false, 24, TJson(), ""},
        {"short data", false, 24, J(R"([0,"005930"])"),
         R"(TDataDispatch.ProcessCmd|Cmd=24|Exception=data array of 2 elements, 3 needed: [0,"005930"])"},
        {"data of the wrong kind", false, 24, J(R"({"a":1})"),
         "TDataDispatch.ProcessCmd|Cmd=24|Exception=data is object, not an array"},
        {"item array of the wrong kind", false, 24, J(R"([0,"005930",7])"),
         "TDataDispatch.ProcessCmd|Cmd=24|Exception=element 2 is number, not an array"},
        {"item id of the wrong kind", false, 196, J(R"([142,["x"],0,["005930","202312",[]]])"),
         "TDataDispatch.ProcessCmd|Cmd=196|Exception="},
        {"item array a list rejects: logged by the list only", false, 196,
         J(R"([142,"005930",0,["005930"]])"), "TExecutivesItems.ItemFromJA|Exception="},
        {"item array a data set rejects: logged by the set only", true, 196, J(R"([22,"005930",0,[]])"),
         "TStockScoreTotalItems.ItemFromJA|Exception="},
        {"series item without key", true, 198, J(R"([16,"",["005930"],1])"),
         R"(TDataDispatch.ProcessChannelPublish|DataCmd=198|Exception=TDailySPItems: item array without key: ["005930"])"},
        {"market time type outside the type", true, 340, J(R"([99,45359.5,[45359,0.375,0.625]])"),
         "TDataDispatch.ProcessChannelPublish|DataCmd=340|Exception=market time type 99 outside the type"},
        {"short new-high array", true, 70, J(R"(["005930",[1,2]])"),
         "TDataDispatch.ProcessChannelPublish|DataCmd=70|Exception=element 1 holds 2 elements, 4 needed: "
         "[1,2]"},
        {"unreadable tick", true, 40, J(R"(["005930","x"])"),
         R"(TDataDispatch.ProcessChannelPublish|DataCmd=40|Exception=tick not readable: ["005930","x"])"},
        {"short supply/demand", false, 130, J(R"(["005930",[1]])"),
         "TDataDispatch.ProcessCmd|Cmd=130|Exception=element 1 holds 1 elements, 6 needed: [1]"},
        {"short score", true, 220, J(R"(["005930",1,[1]])"),
         "TDataDispatch.ProcessChannelPublish|DataCmd=220|Exception=element 2 holds 1 elements, 2 needed: "
         "[1]"},
        {"add without item array", false, 154, J(R"(["005930",0])"),
         R"(TDataDispatch.ProcessCmd|Cmd=154|Exception=data array of 2 elements, 3 needed: ["005930",0])"},
        {"short moving-average element", true, 64, J(R"(["005930",0,["005930"]])"),
         R"(TDataDispatch.ProcessChannelPublish|DataCmd=64|Exception=element 2 holds 1 elements, 2 needed: ["005930"])"},
        {"short market time", true, 340, J(R"([4,45359.5,[45359]])"),
         "TDataDispatch.ProcessChannelPublish|DataCmd=340|Exception=element 2 holds 1 elements, 3 needed: "
         "[45359]"},
        {"short candle", false, 82, J(R"(["005930",[1,2,3]])"),
         "TDataDispatch.ProcessCmd|Cmd=82|Exception=element 1 holds 3 elements, 6 needed: [1,2,3]"},
    };
    // One recorder watches all cases together without making texts, as only the total of 0 matters
    // at the end.
    testkit::MessageRecorder rec;
    rec.Watch<TMsgCustomItemChange>()
        .Watch<TMsgStockItemChange>()
        .Watch<TMsgCheDataRemote>()
        .Watch<TMsgStockScoreChanged>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearLog();
        c.ViaChannel ? Channel(c.Cmd, c.Data) : Plain(c.Cmd, c.Data);
        const Strings lines = Exceptions();
        // An empty text stands for the silent case: null data drops the command without an
        // exception line, while an array that is too short is logged.
        if (std::string(c.Line).empty()) {
            EXPECT_EQ(lines, Strings{});
        } else {
            // Stops the test when the number is not exactly one, so reading the first line below
            // cannot fail. The lines are printed to show which case logged twice or not at all.
            ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
            EXPECT_EQ(lines[0].rfind(c.Line, 0), 0u) << lines[0];
        }
    }
    // nothing was stored or announced
    EXPECT_EQ(rec.Count(), 0u);
    // These stores belong to the rejected 196 and 198 cases. The market phase must also still be
    // undefined: one case sends the valid type 4 with hours that are too short, so the phase may
    // be set only once all the data has been read.
    EXPECT_EQ(ExecutivesItems().Count(), 0);
    EXPECT_EQ(DailySPItems().Count(), 0);
    EXPECT_EQ(GlobalData().MarketTimeType(), TMarketTimeType::mtUndefined);
    EXPECT_TRUE(stock->NewHighPriceData().IsSame(highs));
    // Still the one stock from the setup: neither the short command 24 nor the one with a number
    // as its item may add anything to the master.
    EXPECT_EQ(StockItems().Count(), 1);
}
