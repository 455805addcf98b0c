/*
 * Checks how message classes travel through the default message manager, and how the user-level
 * and login helpers turn raw ids and texts into answers. A test subscribes first, sends on the
 * same thread and reads the result straight after the send, so delivery is expected to finish
 * inside SendMessage, without an event loop. The manager is shared by the process while handlers
 * write into locals of the running test, so no handler may be called once its test has returned.
 * The login and user-level tests send nothing and work on plain values.
 */
#include <gtest/gtest.h>

#include "foundation/CustomProtocols.h"
#include "foundation/ProtocolMessages.h"
#include "kit/Kit.h"

using namespace varnok;

namespace {
// Stand-ins for records the messages are declared over; the real ones live with their stores.
struct TestCross {
    uint64_t MA5x20DateU = 0;
    int32_t MA5x20C = 0;
};
enum class TestTimeType : uint8_t { a, b };
}  // namespace

TEST(ProtocolMessages, MessagesOfOneValueTypeAreToldApart) {
    testkit::MessageRecorder rec;
    // TMsgSPItemsLoaded is watched but not sent below, so an "sp loaded" entry would mean that one
    // message class was taken for another. The three text messages differ only by class, and the
    // label added here shows which one arrived.
    rec.Watch<TMsgStockScoreChanged>([](const auto& m) { return "score " + m.Value(); })
        .Watch<TMsgStockDailySPReceived>([](const auto& m) { return "dailysp " + m.Value(); })
        .Watch<TMsgStockFinanceDataChanged>([](const auto& m) { return "finance " + m.Value(); })
        .Watch<TMsgSPItemsLoaded>([](const auto&) { return std::string("sp loaded"); })
        .Watch<TMsgClearData>([](const auto&) { return std::string("clear"); });
    auto& mm = TMessageManager::DefaultManager();
    // The send order differs from the Watch order on purpose of the check: Texts() must follow the
    // sends, with "dailysp" ahead of "score".
    mm.SendMessage(nullptr, TMsgStockDailySPReceived("005930"));
    mm.SendMessage(nullptr, TMsgStockScoreChanged("000660"));
    mm.SendMessage(nullptr, TMsgClearData());
    mm.SendMessage(nullptr, TMsgStockFinanceDataChanged("035720"));
    EXPECT_EQ(rec.Texts(),
              (std::vector<std::string>{"dailysp 005930", "score 000660", "clear", "finance 035720"}));
}

TEST(ProtocolMessages, SendCmdChannelSubclassesSetTheChannelCommand) {
    // The caller passes only the channel, the data command and the data array. MainCmd comes from
    // the class itself: 1 for subscribe, 2 for unsubscribe.
    TMsgSendCmdChannelSubscribe sub("X", 0, TJson::array());
    TMsgSendCmdChannelUnsubscribe unsub("Y", 5, TJson::array({1}));
    EXPECT_EQ(sub.MainCmd, 1);
    EXPECT_EQ(sub.ChannelId, "X");
    EXPECT_EQ(unsub.MainCmd, 2);
    EXPECT_EQ(unsub.DataCmd, 5);
    EXPECT_EQ(JsonToText(unsub.DataJA), "[1]");
    // delivered by exact type: a subscriber of the base does not see the subclasses
    int base = 0, subs = 0;
    auto s1 = Subscribe<TMsgSendCmdChannel>([&](const void*, const TMsgSendCmdChannel&) { ++base; });
    auto s2 = Subscribe<TMsgSendCmdChannelSubscribe>(
        [&](const void*, const TMsgSendCmdChannelSubscribe&) { ++subs; });
    TMessageManager::DefaultManager().SendMessage(nullptr, sub);
    EXPECT_EQ(base, 0);
    EXPECT_EQ(subs, 1);
}

TEST(ProtocolMessages, PushIsSentByTheManager) {
    const void* sender = nullptr;
    std::string got;
    // SendMsg is given no sender, so the handler records the one it sees, which must be the
    // default manager's own address. Both locals start out empty, so a handler that did not run
    // fails the checks too.
    auto s = Subscribe<TMsgPush>([&](const void* ASender, const TMsgPush& m) {
        sender = ASender;
        got = m.Title + "|" + m.BodyText;
    });
    TMsgPush::SendMsg("제목", "본문");
    EXPECT_EQ(got, "제목|본문");
    EXPECT_EQ(sender, &TMessageManager::DefaultManager());
}

TEST(ProtocolMessages, RecordMessagesInstantiateOverTheirRecord) {
    using TCrossMsg = TMsgGoldenCrossDataUpdateOf<TestCross>;
    using TTimeMsg = TMsgMarketTimeTypeOf<TestTimeType, TestCross>;
    std::string got;
    auto s1 = Subscribe<TCrossMsg>([&](const void*, const TCrossMsg& m) {
        got += m.StockCode + ":" + std::to_string(m.GoldenCrossData.MA5x20C) + ";";
    });
    auto s2 = Subscribe<TTimeMsg>([&](const void*, const TTimeMsg& m) {
        got += std::to_string(static_cast<int>(m.MarketTimeType)) + "@" + std::to_string(m.ServerTime) + ";";
    });
    // TestCross{1, 70000} fills MA5x20DateU with 1 and MA5x20C with 70000. The handler prints only
    // the second, which gives "005930:70000;".
    TMessageManager::DefaultManager().SendMessage(nullptr, TCrossMsg("005930", TestCross{1, 70000}));
    TMessageManager::DefaultManager().SendMessage(nullptr, TTimeMsg(TestTimeType::b, 2.0, TestCross{}));
    EXPECT_EQ(got, "005930:70000;1@2.000000;");
}

TEST(CustomProtocols, UserLevelIds) {
    // Only 2, 3 and 7 name a level here. Zero, negative ids and gaps such as 5 fall back to ulNone
    // instead of failing.
    const std::pair<int, TUserLevel> cases[] = {{2, TUserLevel::ulExpert}, {3, TUserLevel::ulAdmin},
                                                {7, TUserLevel::ulMaster}, {0, TUserLevel::ulNone},
                                                {1, TUserLevel::ulNone},   {5, TUserLevel::ulNone},
                                                {-3, TUserLevel::ulNone}};
    for (const auto& [id, level] : cases) EXPECT_EQ(TUserLevelHelper::FromUserLevelId(id), level) << id;
    // An unknown id does not survive the round trip: 5 becomes ulNone, which is written back as 0.
    EXPECT_EQ(TUserLevelHelper::ToUserLevelId(TUserLevelHelper::FromUserLevelId(5)), 0);
    for (int id : {2, 3, 7})
        EXPECT_EQ(TUserLevelHelper::ToUserLevelId(TUserLevelHelper::FromUserLevelId(id)), id);
    EXPECT_TRUE(TUserLevelHelper::IsAdminOrMaster(TUserLevel::ulAdmin));
    EXPECT_TRUE(TUserLevelHelper::IsAdminOrMaster(TUserLevel::ulMaster));
    EXPECT_FALSE(TUserLevelHelper::IsAdminOrMaster(TUserLevel::ulExpert));
    EXPECT_TRUE(TUserLevelHelper::IsMaster(TUserLevel::ulMaster));
    // IsAdmin is an exact match and does not include the master level, so code that accepts both
    // has to ask IsAdminOrMaster.
    EXPECT_FALSE(TUserLevelHelper::IsAdmin(TUserLevel::ulMaster));
}

TEST(CustomProtocols, LoginResp) {
    TLoginResp r;
    r.LoginRequest = TLoginReq::Create("kim", "pw", true, TOpenApiType::oatKiwoom);
    EXPECT_EQ(r.LoginRequest.UserId, "kim");
    EXPECT_TRUE(r.LoginRequest.ForceLogin);
    EXPECT_EQ(r.LoginRequest.OpenApiType, TOpenApiType::oatKiwoom);
    // LoginResult has not been assigned yet, and a fresh response must not count as a success.
    EXPECT_FALSE(r.IsLoginSuccess());
    r.LoginResult = TLoginResult::lrAlreadyExists;
    EXPECT_TRUE(r.IsAlreadyExists());
    r.LoginResult = TLoginResult::lrSuccess;
    EXPECT_TRUE(r.IsLoginSuccess());

    // With no ExpId set the array is empty, not a list holding one empty text.
    EXPECT_FALSE(r.ExistsExpId());
    EXPECT_TRUE(r.ExpIdArray().empty());
    // ExpId is one text split at commas: "a,b" gives two entries, and "a" without a comma gives
    // one.
    r.ExpId = "a,b";
    EXPECT_TRUE(r.ExistsExpId());
    EXPECT_EQ(r.ExpIdArray(), (std::vector<std::string>{"a", "b"}));
    r.ExpId = "a";
    EXPECT_EQ(r.ExpIdArray(), (std::vector<std::string>{"a"}));
}
