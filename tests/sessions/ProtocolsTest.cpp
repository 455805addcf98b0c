/*
 * Pins the wire text of the JSON array frames that the protocol builders produce and the way
 * received text is accepted and sorted. Builders and channel ids are compared with literal
 * strings, so a changed element order, command number or channel name fails here before it breaks
 * the other end of a connection. The later tests go the other way: a text is first tested for
 * looking like an array, then a parsed array is classified as a plain command, a channel frame or
 * something to ignore. The tests share no state, need no broker and can run in any order.
 */
#include <gtest/gtest.h>

#include "foundation/LoginTypes.h"
#include "kit/Kit.h"
#include "sessions/Protocols.h"

using namespace varnok;
using P = TMyProtocolsEx;

namespace {

using testkit::J;

// One row of the builder table. The frame is built while the table is being initialised, so a
// builder that throws ends the test before any row is compared. Name starts with the command
// number and is printed on failure, since the loop cannot tell the rows apart by line.
struct FrameCase {
    const char* Name;
    TJson Frame;
    const char* Text;  // nullptr: no frame
};

}  // namespace

// Covers the two frame shapes the specific builders rest on: [cmd, data] with an optional user id,
// and [channelCmd, channelId, dataCmd, data].
TEST(Protocols, FrameKindsAndUserId) {
    EXPECT_EQ(JsonToText(P::NewCmdJA(20)), "[20,[]]");
    // A null for the data still yields an empty array, so the data element keeps its place. An
    // empty user id adds no third element, while "u1" in the next check does.
    EXPECT_EQ(JsonToText(P::NewCmdJA(20, nullptr, "")), "[20,[]]");
    EXPECT_EQ(JsonToText(P::NewCmdJA(20, nullptr, "u1")), R"([20,[],"u1"])");
    EXPECT_EQ(JsonToText(P::NewCmdJA(54, J(R"(["005930"])"))), R"([54,["005930"]])");
    // Subscribe and unsubscribe carry no data, yet they fill all four places with 0 and []. The
    // classifier test below reads this very subscribe frame as a channel frame.
    EXPECT_EQ(JsonToText(P::NewCmdChannelSubscribeJA("X")), R"([1,"X",0,[]])");
    EXPECT_EQ(JsonToText(P::NewCmdChannelUnsubscribeJA("X")), R"([2,"X",0,[]])");
    EXPECT_EQ(JsonToText(P::NewCmdChannelPublishJA("SYS", 260, J(R"(["bye"])"))), R"([3,"SYS",260,["bye"]])");
    // Data that is not an array, here an object, is replaced by an empty array instead of being
    // sent as it is.
    EXPECT_EQ(JsonToText(P::NewCmdChannelJA(7, "Y", 9, J("{}"))), R"([7,"Y",9,[]])");

    // the caller's array is copied, not taken
    TJson mine = J("[1,2]");
    // Passes a named array, not a temporary, so that it can be inspected after the frame is
    // changed.
    TJson frame = P::NewCmdJA(30, mine);
    // Element 1 of the frame is its data. If it shared storage with the caller's array, this push
    // would turn that into [1,2,3].
    frame[1].push_back(3);
    EXPECT_EQ(JsonToText(mine), "[1,2]");
}

// The separators are not uniform: some per-stock ids use a bar, others a slash, and a user id
// joins the device type with an underscore. They must match to the character, because a subscriber
// on a differently spelled topic receives nothing.
TEST(Protocols, ChannelIds) {
    const std::pair<std::string, const char*> cases[] = {
        {P::ChannelIdRealtimeStock("005930"), "RS|005930"},
        {P::ChannelIdFastCheData("005930"), "FC|005930"},
        {P::ChannelIdSlowCheData("005930"), "SC|005930"},
        {P::ChannelIdDayMA("005930"), "DA|005930"},
        {P::ChannelIdNewHighPriceData("005930"), "NH|005930"},
        {P::ChannelIdPrevDayCandle("005930"), "PC|005930"},
        {P::ChannelIdDailySP("005930"), "SD/005930"},
        {P::ChannelIdSPDetail("005930"), "SP/005930"},
        {P::ChannelIdExtChart("005930"), "ECH/005930"},
        {P::ChannelIdUserId("abc", "PC"), "UID|abc_PC"},
        {P::ChannelIdUserId("abc", DeviceTypeToStr(TDeviceType::dtIOS)), "UID|abc_ios"},
        {P::ChannelIdFastCheDataAll, "FC"},
        {P::ChannelIdSlowCheDataAll, "SC"},
        {P::ChannelIdFastCheData2, "/sise/fast/"},
        {P::ChannelIdSlowCheData2, "/sise/slow/"},
    };
    // The id is held as a std::string, so this compares characters and not pointers.
    for (const auto& [id, expected] : cases) EXPECT_EQ(id, expected);
}

// Compares each builder's whole frame with its exact text, including what it makes of a missing
// item.
TEST(Protocols, BuilderTexts) {
    const TJson item = J(R"([1,"a"])");
    // The code is the first element. The per-stock fast and slow builders get no separate code
    // argument, so the "005930" in "FC|005930" and "SC|005930" has to come from here.
    const TJson che = J(R"(["005930",[45357.5,100,110,90,105,1000,105000]])");
    const TJson chart = J("[1709596800,100,110,90,105,1000,105000]");
    // Ten distinguishable candles show which end is cut: a limit of 3 keeps [8],[9],[10] in their
    // order, and a limit of 20, more than there are, returns all ten.
    const TJson candles = J("[[1],[2],[3],[4],[5],[6],[7],[8],[9],[10]]");
    // These times are already text and pass through unchanged, whereas the time t beside them in
    // the 340 frame is converted by the builder.
    const TJson mtd =
        J(R"(["2024-03-04T15:00:00.000Z","2024-03-05T00:00:00.000Z","2024-03-05T06:30:00.000Z"])");
    // 2024-03-05 09:00:00.005 in Seoul is 00:00:00.005 UTC
    const TDateTime t = EncodeDateTime(2024, 3, 5, 9, 0, 0, 5);
    // On the wire the change types are the numbers 0 for add, 1 for update and 2 for remove. For
    // example, the row "24" with upd gives [24,[1,"005930",...]].
    const auto add = TItemChangeType::icAdd;
    const auto upd = TItemChangeType::icUpdate;
    const auto rem = TItemChangeType::icRemove;

    // A null item does not mean the same for every builder. Most give no frame at all, but "130 no
    // SP" gives [130,[]], and the 214 and 217 publishes keep the code and change type with an
    // empty array as the item, so a removal can be sent without one.
    const FrameCase cases[] = {
        {"22 publish", P::NewCmdChannelStockItems(&item), R"([3,"CS",22,[1,"a"]])"},
        {"22 publish, no store", P::NewCmdChannelStockItems(nullptr), nullptr},
        {"24", P::NewCmdStockItemChange(upd, "005930", &item), R"([24,[1,"005930",[1,"a"]]])"},
        {"24 publish", P::NewCmdChannelStockItemChange(rem, "005930", &item),
         R"([3,"CS",24,[2,"005930",[1,"a"]]])"},
        {"24 no item", P::NewCmdStockItemChange(upd, "005930", nullptr), nullptr},
        {"24 publish no item", P::NewCmdChannelStockItemChange(upd, "005930", nullptr), nullptr},
        {"32 publish", P::NewCmdChannelSPItems(&item), R"([3,"CP",32,[1,"a"]])"},
        {"32 publish, no store", P::NewCmdChannelSPItems(nullptr), nullptr},
        {"34", P::NewCmdSPItemChange(add, "000660", &item), R"([34,[0,"000660",[1,"a"]]])"},
        {"34 publish", P::NewCmdChannelSPItemChange(add, "000660", &item),
         R"([3,"CP",34,[0,"000660",[1,"a"]]])"},
        {"34 no item", P::NewCmdSPItemChange(add, "000660", nullptr), nullptr},
        {"40", P::NewCmdCheData(che), R"([40,["005930",[45357.5,100,110,90,105,1000,105000]]])"},
        {"40 fast", P::NewCmdChannelFastCheData(che),
         R"([3,"FC|005930",40,["005930",[45357.5,100,110,90,105,1000,105000]]])"},
        {"40 slow", P::NewCmdChannelSlowCheData(che),
         R"([3,"SC|005930",40,["005930",[45357.5,100,110,90,105,1000,105000]]])"},
        {"40 fast2", P::NewCmdChannelFastCheData2(che),
         R"([3,"/sise/fast/",40,["005930",[45357.5,100,110,90,105,1000,105000]]])"},
        {"40 slow2", P::NewCmdChannelSlowCheData2(che),
         R"([3,"/sise/slow/",40,["005930",[45357.5,100,110,90,105,1000,105000]]])"},
        {"40 any channel", P::NewCmdChannelCheData("FC", che),
         R"([3,"FC",40,["005930",[45357.5,100,110,90,105,1000,105000]]])"},
        {"50", P::NewCmdDayCandle("005930", &chart),
         R"([50,["005930",[1709596800,100,110,90,105,1000,105000]]])"},
        {"50 no candle", P::NewCmdDayCandle("005930", nullptr), nullptr},
        {"52 last three", P::NewCmdDayCandles("005930", &candles, 3), R"([52,["005930",[[8],[9],[10]]]])"},
        {"52 all", P::NewCmdDayCandles("005930", &candles, 20),
         R"([52,["005930",[[1],[2],[3],[4],[5],[6],[7],[8],[9],[10]]]])"},
        {"52 no list", P::NewCmdDayCandles("005930", nullptr, 3), nullptr},
        {"54", P::NewCmdDayCandlesReq("005930"), R"([54,["005930"]])"},
        {"56", P::NewCmdDayCandleMiniReq("005930", 120), R"([56,["005930",120]])"},
        {"60", P::NewCmdDayMAItemsReq(), "[60,[]]"},
        {"62", P::NewCmdDayMAItems(J(R"([["005930",[]]])")), R"([62,[["005930",[]]]])"},
        {"70", P::NewCmdChannelNewHighPriceData("005930", item), R"([3,"NH|005930",70,["005930",[1,"a"]]])"},
        {"80", P::NewCmdPrevDayCandleReq("005930"), R"([80,["005930"]])"},
        {"82", P::NewCmdPrevDayCandle("005930", &chart, 71000),
         R"([82,["005930",[1709596800,100,110,90,105,1000,105000],71000]])"},
        {"82 no candle", P::NewCmdPrevDayCandle("005930", nullptr, 1), nullptr},
        {"82 candle", P::NewCmdCandle("005930", item), R"([82,["005930",[1,"a"]]])"},
        {"82 publish", P::NewCmdChannelPrevDayCandle("005930", &chart),
         R"([3,"PC|005930",82,["005930",[1709596800,100,110,90,105,1000,105000]]])"},
        {"82 publish no candle", P::NewCmdChannelPrevDayCandle("005930", nullptr), nullptr},
        {"90", P::NewCmdFinanceData("005930", item), R"([90,["005930",[1,"a"]]])"},
        {"92", P::NewCmdStockFinanceData("005930", item), R"([92,["005930",[1,"a"]]])"},
        {"100", P::NewCmdWhiteCLReq(), "[100,[]]"},
        {"102", P::NewCmdWhiteCL(J(R"(["a","b"])")), R"([102,["a","b"]])"},
        {"110", P::NewCmdBlackListCLReq(), "[110,[]]"},
        {"112", P::NewCmdBliackList(J(R"([["a"]])")), R"([112,[["a"]]])"},
        {"130", P::NewCmdStockSPItemUpdate("005930", &item), R"([130,["005930",[1,"a"]]])"},
        {"130 no SP", P::NewCmdStockSPItemUpdate("005930", nullptr), "[130,[]]"},
        {"130 publish", P::NewCmdChannelStockSPItemUpdate("005930", &item),
         R"([3,"CS",130,["005930",[1,"a"]]])"},
        {"140", P::NewCmdChannelStockGoldenCrossDataUpdate("005930", J("[1709596800,70000]")),
         R"([3,"CD",140,["005930",[1709596800,70000]]])"},
        {"142", P::NewCmdChannelStockDeadCrossDataUpdate("005930", J("[1709596800,70000]")),
         R"([3,"CD",142,["005930",[1709596800,70000]]])"},
        {"152", P::NewCmdSPLogicItems(J("[[1],[2]]")), "[152,[[1],[2]]]"},
        {"154", P::NewCmdSPLogicItemChange("005930", upd, item), R"([154,["005930",1,[1,"a"]]])"},
        {"154 publish", P::NewCmdChannelSPLogicItemChange("005930", upd, item),
         R"([3,"LSP",154,["005930",1,[1,"a"]]])"},
        {"162", P::NewCmdVPLogicItems(J("[]")), "[162,[]]"},
        {"164", P::NewCmdVPLogicItemChange("005930", rem, item), R"([164,["005930",2,[1,"a"]]])"},
        {"164 publish", P::NewCmdChannelVPLogicItemChange("005930", add, item),
         R"([3,"LVP",164,["005930",0,[1,"a"]]])"},
        {"172", P::NewCmdMarketStatusData(J("[1,1,0,0.375]")), "[172,[1,1,0,0.375]]"},
        {"172 publish", P::NewCmdChannelMarketStatusData(J("[1,1,0,0.375]")),
         R"([3,"CS",172,[1,1,0,0.375]])"},
        {"190", P::NewCmdDataItemsReq(14, 100), "[190,[14,100]]"},
        {"190 filter", P::NewCmdDataItemsReq(242, 0, &item), R"([190,[242,0,[1,"a"]]])"},
        {"192", P::NewCmdDataItems(22, J("[[1],[2]]")), "[192,[22,[[1],[2]]]]"},
        {"192 publish", P::NewCmdChannelDataItems(22, J("[[1]]")), R"([3,"CD",192,[22,[[1]]]])"},
        {"194", P::NewCmdDataItemReq(16, "005930", 1), R"([194,[16,"005930",1]])"},
        {"196", P::NewCmdDataItemChange(30, "005930|", rem, item), R"([196,[30,"005930|",2,[1,"a"]]])"},
        {"196 publish", P::NewCmdChannelDataItemChange(30, "k", add, item),
         R"([3,"CD",196,[30,"k",0,[1,"a"]]])"},
        {"198", P::NewCmdDataItem(202, "k", item, 7), R"([198,[202,"k",[1,"a"],7]])"},
        {"202 publish", P::NewCmdChannelStockThemes(J("[[1]]")), R"([3,"ST",202,[[1]]])"},
        {"214", P::NewCmdCRRankLogicItemChange("005930", upd, item), R"([214,["005930",1,[1,"a"]]])"},
        {"214 publish", P::NewCmdChannelCRRankLogicItemChange("005930", upd, &item),
         R"([3,"LCR",214,["005930",1,[1,"a"]]])"},
        {"214 publish no item", P::NewCmdChannelCRRankLogicItemChange("005930", rem, nullptr),
         R"([3,"LCR",214,["005930",2,[]]])"},
        {"217", P::NewCmdVolRankLogicItemChange("005930", upd, item), R"([217,["005930",1,[1,"a"]]])"},
        {"217 publish no item", P::NewCmdChannelVolRankLogicItemChange("005930", rem, nullptr),
         R"([3,"LVL",217,["005930",2,[]]])"},
        {"220", P::NewCmdValueChange("005930", 3, item), R"([220,["005930",3,[1,"a"]]])"},
        {"220 publish", P::NewCmdChannelValueChange("005930", 3, item),
         R"([3,"CS",220,["005930",3,[1,"a"]]])"},
        {"260", P::NewCmdTerminateApp("bye"), R"([260,["bye"]])"},
        {"340 publish", P::NewCmdChannelMarketTimeType(4, t, mtd),
         R"([3,"SYS",340,[4,"2024-03-05T00:00:00.005Z",["2024-03-04T15:00:00.000Z","2024-03-05T00:00:00.000Z","2024-03-05T06:30:00.000Z"]]])"},
    };
    for (const auto& c : cases) {
        // A null Text selects the other branch; it must not reach the comparison as an expected
        // string.
        if (c.Text) {
            EXPECT_EQ(JsonToText(c.Frame), c.Text) << c.Name;
        } else {
            // Demands a JSON null, which differs from an empty array or a frame with empty data.
            EXPECT_TRUE(c.Frame.is_null()) << c.Name;
        }
    }
}

// A record is turned into frame data by its own ToJA, so any type with that method can be passed,
// even one local to this test.
TEST(Protocols, ArrayFormOfARecord) {
    struct Rec {
        int A = 5;
        std::string B = "x";
        // Appends to the array it is given, so the order of the pushes is the element order on the
        // wire: 5, then "x".
        void ToJA(TJson& AJA) const {
            AJA.push_back(A);
            AJA.push_back(B);
        }
    };
    EXPECT_EQ(JsonToText(P::NewCmdFinanceData("005930", P::ArrayForm(Rec()))), R"([90,["005930",[5,"x"]]])");
    // The same path with a real login record: its six values land in the data in the order they
    // were passed to Create.
    EXPECT_EQ(JsonToText(P::NewCmdJA(290, P::ArrayForm(TLoginReqWS::Create("a", "b", true, "g", "v", 0)))),
              R"([290,["a","b",true,"g","v",0]])");
}

// The Update helpers append to an array the caller owns, and a null pointer to that array is
// allowed.
TEST(Protocols, DataHelpersIgnoreAMissingBase) {
    TJson* none = nullptr;
    const TJson item = J("[1]");
    // These calls have no expectations of their own. The check is that each returns without
    // touching the null base.
    P::UpdateDataItemChangeJA(none, 1, "k", TItemChangeType::icAdd, item);
    P::UpdateDataItemJA(none, 1, "k", item, 0);
    P::UpdateDataItemsJA(none, 1, item);
    P::UpdateValueChange(none, "k", 1, item);
    P::UpdateStockSPItemUpdate(none, "k", &item);
    P::UpdateSPLogicItemChange(none, "k", TItemChangeType::icAdd, item);
    P::UpdateDataSPItemChange(none, TItemChangeType::icAdd, "k", item);

    // Starts with one element so that both an unwanted append and an overwrite would show.
    TJson base = J(R"(["keep"])");
    P::UpdateStockSPItemUpdate(&base, "k", nullptr);  // no SP array: nothing at all
    EXPECT_EQ(JsonToText(base), R"(["keep"])");
    // The values are appended flat after what is already there, not nested in an array of their
    // own: type, key, item, then the number.
    P::UpdateDataItemJA(&base, 16, "005930", item, 1);
    EXPECT_EQ(JsonToText(base), R"(["keep",16,"005930",[1],1])");
}

// The check looks only at the ends of the text and does not parse it. The first character must be
// "[", with no blank before it; trailing whitespace is skipped, and the last character left must
// be "]" or "}". So the unbalanced "[1,[]" passes while "[1,2" does not, and a text that passes
// may still fail to parse.
TEST(Protocols, ReceivedTextIsTakenOnlyWhenItLooksLikeAnArray) {
    const std::pair<const char*, bool> cases[] = {
        {"[1,[]]", true}, {"[1,[]]  \r\n", true}, {"[1,{}}", true}, {"[\"x\"}", true}, {" [1,[]]", false},
        {"", false},      {"{}", false},          {"[1,[]", true},  {"[1,2", false},   {"x", false},
    };
    for (const auto& [text, taken] : cases) EXPECT_EQ(TMyProtocols::IsProtocolText(text), taken) << text;
}

// Sorts parsed arrays by their first element and length. Values 1 to 3 are channel commands and
// need four elements, larger ones are plain commands and need two, and zero, negative or too short
// frames are ignored.
TEST(Protocols, ClassifyProtocol) {
    using K = TProtocolFrame::TKind;
    // Cmd holds the first element of the frame, which is compared with f.Cmd for a plain command
    // and with f.ChannelCmd for a channel frame. For ignored rows the remaining fields are
    // placeholders and are not compared.
    struct Case {
        const char* Text;
        K Kind;
        int Cmd;
        const char* ChannelId;
        const char* Data;
    };
    // "[2,[]]" is long enough for a plain command but is still ignored, because 2 is a channel
    // command. The row with an object in third place shows that a plain command's extra element is
    // not type-checked.
    const Case cases[] = {
        {"[5]", K::fkIgnored, 0, "", ""},
        {"[2,[]]", K::fkIgnored, 0, "", ""},
        {R"([3,"CS",24])", K::fkIgnored, 0, "", ""},
        {"[0,[]]", K::fkIgnored, 0, "", ""},
        {"[-1,[]]", K::fkIgnored, 0, "", ""},
        {R"([24,[1,"005930",[]],"u1"])", K::fkCmd, 24, "", R"([1,"005930",[]])"},
        {R"([24,[],{"not":"read"}])", K::fkCmd, 24, "", "[]"},
        {R"([1,"X",0,[]])", K::fkChannel, 1, "X", "[]"},
        {R"([3,"SYS",260,["bye"]])", K::fkChannel, 3, "SYS", R"(["bye"])"},
    };
    for (const auto& c : cases) {
        // Kept in a local while the frame is in use, since the frame hands out its data through a
        // pointer.
        const TJson ja = J(c.Text);
        const TProtocolFrame f = TMyProtocols::ClassifyProtocol(ja);
        EXPECT_EQ(f.Kind, c.Kind) << c.Text;
        if (f.Kind == K::fkCmd) {
            EXPECT_EQ(f.Cmd, c.Cmd) << c.Text;
        }
        if (f.Kind == K::fkChannel) {
            EXPECT_EQ(f.ChannelCmd, c.Cmd) << c.Text;
            EXPECT_EQ(f.ChannelId, c.ChannelId) << c.Text;
        }
        // DataJA is dereferenced only for frames that were recognised; an ignored frame has no
        // data to compare.
        if (f.Kind != K::fkIgnored) {
            EXPECT_EQ(JsonToText(*f.DataJA), c.Data) << c.Text;
        }
    }
    // In a channel frame the first number, 3, says what to do with the channel, and the third
    // element, 260, is the command for the data. The table above does not cover the latter.
    EXPECT_EQ(TMyProtocols::ClassifyProtocol(J(R"([3,"SYS",260,["bye"]])")).DataCmd, 260);
    // a missing or mistyped element raises
    for (const char* text : {R"([24,"x"])", R"([3,"CS",24,{}])", R"([3,["CS"],24,[]])", R"([[24],[]])"})
        EXPECT_THROW(TMyProtocols::ClassifyProtocol(J(text)), EJsonConversion) << text;
}
