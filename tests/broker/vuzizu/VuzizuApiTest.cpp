// The binding of the broker library: loading (none, a missing export), the text buffers the library
// fills (sizes, trimming, no call for size 0), the helpers, the packet converters, the restart, and the
// DSO id descriptions.

#include <cstring>

#include "broker/vuzizu/DSOIdMan.h"
#include "kit/BrokerStandIns.h"
#include "kit/FakeServices.h"

namespace varnok::vuzizu {
namespace {

using namespace testkit;

TEST(VuzizuApi, WithoutTheLibraryEveryCallSaysSoAndTheLoaderReasonIsLogged) {
    VuzizuStandIn standIn(DefaultExchange(), "none");
    LogCapture log;
    TVuzizuApi& api = VuzizuApi();
    api.SetDllPath(standIn.Dir);
    EXPECT_FALSE(api.IsConnected());
    EXPECT_FALSE(api.Disconnect());
    EXPECT_EQ(api.GetAccountCount(), kYOANotLoaded);
    EXPECT_EQ(api.GetTRFieldLongEx("215001", "OutBlock1", "x", 0), 0);
    // Starts at 7 so that the 0 checked below has to come from the getter, which resets its out
    // parameter even when it fails.
    int32_t value = 7;
    EXPECT_EQ(api.GetTRFieldLong("215001", "OutBlock1", "x", value, 0), kYOANotLoaded);
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(api.IsLibLoaded());
    EXPECT_TRUE(log.Has("Error>TVuzizuApi.LoadLib|" + standIn.Dir + kVuzizuLibFile + "|"));
    EXPECT_NE(api.LoadError().find(standIn.Dir), std::string::npos);
}

// Exports are resolved one by one: SetTimeout is the one missing here, and the calls after it
// still reach the library and get real answers.
TEST(VuzizuApi, ALibraryLackingAnExportLoadsAndOnlyThatExportAnswers12) {
    VuzizuStandIn standIn(DefaultExchange(), "lacking");
    TVuzizuApi& api = VuzizuApi();
    api.SetDllPath(standIn.Dir);
    ASSERT_TRUE(api.CheckLoadLib());
    EXPECT_EQ(api.SetTimeout(20000), kYOAExportMissing);
    EXPECT_EQ(api.Initial(kVuzizuMockHost, nullptr, standIn.Dir, 2024, 1), kYOAOk);
    EXPECT_EQ(api.GetCodeCount(0), 3);
    EXPECT_EQ(api.SetConfig(510, 1), kYOAOk);
    EXPECT_EQ(api.UnInitial(), kYOAOk);
}

TEST(VuzizuApi, BuffersAreSizedTrimmedOrKeptWhole) {
    VuzizuStandIn standIn;
    ASSERT_TRUE(standIn.LogIn());
    TVuzizuApi& api = VuzizuApi();
    // Asked once with the answer dropped, so that buffers the login may have used do not show up
    // in the list compared below.
    standIn.Control({{"cmd", "sizes"}});

    std::string account, info, code, value;
    EXPECT_EQ(api.GetAccount(0, account, 64), kYOAOk);
    EXPECT_EQ(account, kAccount1);  // no zero padding
    EXPECT_EQ(api.GetAccountInfo(1, kAccount1, info, 1024), kYOAOk);
    // The name is 3 characters but 9 bytes in UTF-8. Of the 1024 characters asked for, 1021 stay
    // zero at one byte each, so the length is 9 + 1021 = 1030.
    ASSERT_EQ(info.size(), std::string("홍길동").size() + 1021);  // full length, zeros included
    EXPECT_EQ(info.substr(0, std::string("홍길동").size()), "홍길동");
    EXPECT_EQ(info.back(), '\0');
    EXPECT_EQ(api.GetCodeInfo(0, 2, "005930", code, 64), kYOAOk);
    EXPECT_EQ(code, "삼성전자");
    // Size 0 gives -1 and an empty text. That the library was not called shows in the size list
    // below, which has no entry for this getter.
    EXPECT_EQ(api.GetTRFieldString("215001", "OutBlock1", "max_amt", value, 0, 0), -1);  // no call
    EXPECT_EQ(value, "");
    std::string server;
    EXPECT_EQ(api.GetServerName(server, 64), kYOAOk);
    EXPECT_EQ(server, kVuzizuMockHost);

    // Bytes for the UTF-16 buffers, characters for the two code-info exports.
    const json sizes = standIn.Control({{"cmd", "sizes"}})["buffers"];
    // 64 characters are announced as 128 bytes and 1024 as 2048, while the last two exports are
    // given the plain 64.
    const json expected = json::array({{{"export", "YOA_GetAccount"}, {"size", 128}},
                                       {{"export", "YOA_GetAccountInfo"}, {"size", 2048}},
                                       {{"export", "YOA_GetCodeInfo"}, {"size", 64}},
                                       {{"export", "YOA_GetServerName"}, {"size", 64}}});
    EXPECT_EQ(sizes, expected);

    // The convenience getters.
    EXPECT_EQ(api.GetCodeInfo(3, 5, "069500"), "1");
    EXPECT_EQ(api.GetCodeInfo(3, 5, "999999"), "");  // not 1000: empty whatever was written
    EXPECT_EQ(api.GetCodeInfo(0, 2), "069500");
    // 1000 is the answer the getter above needs before it returns text, so it has no error text of
    // its own; 202 does.
    EXPECT_EQ(api.GetErrorMessage(1000), "");
    EXPECT_EQ(api.GetErrorMessage(202), "계좌 비밀번호가 일치하지 않습니다.");
}

TEST(VuzizuApi, TextHelpers) {
    const struct {
        const char* In;
        const char* Code;
        const char* Name;
    } stocks[] = {
        {" 005930 / 삼성전자 ", "005930", "삼성전자"}, {" 005930 ", "005930", "005930"}, {"", "", ""}};
    // Both parts are trimmed around the slash. Without a slash the code also serves as the name,
    // and empty input gives two empty texts.
    for (const auto& s : stocks) {
        EXPECT_EQ(TVuzizuApi::MyStkNameToStocCode(s.In), s.Code) << s.In;
        EXPECT_EQ(TVuzizuApi::MyStkNameToStockName(s.In), s.Name) << s.In;
    }
    EXPECT_EQ(TVuzizuApi::MyOrderGubunText("{{0000FF00}}매도"), "매도");
    EXPECT_EQ(TVuzizuApi::MyOrderGubunText("매수"), "매수");
    // The side depends on the braced prefix and not on the word alone: the bare 매도 gives otBid.
    // Pass the raw text here, not the result of MyOrderGubunText.
    EXPECT_EQ(TVuzizuApi::MyOrderType("{{0000FF00}}매도"), TOrderType::otAsk);
    EXPECT_EQ(TVuzizuApi::MyOrderType("{{FF000000}}매수"), TOrderType::otBid);
    EXPECT_EQ(TVuzizuApi::MyOrderType("매도"), TOrderType::otBid);
    std::u16string s = u"abc";
    // Length 0 leaves the text untouched. A positive length replaces it with that many zeros, so
    // the old "abc" does not survive as a prefix.
    TStrUtil::SetLengthEx(s, 0);
    EXPECT_EQ(s, u"abc");
    TStrUtil::SetLengthEx(s, 4);
    EXPECT_EQ(s, std::u16string(4, u'\0'));
    EXPECT_EQ(TStrUtil::ByteLength(u"가나"), 4);
    // The length 5 is given explicitly because the text starts with a zero, which would otherwise
    // end it at once. Trimming removes zeros as well as blanks and tabs.
    EXPECT_EQ(FromU16(TrimU16(std::u16string(u"\0 가 \t", 5))), "가");
}

TEST(VuzizuApi, PacketConverters) {
    unsigned char buf[16];
    const double d = 2.9;
    // The raw bytes are copied in without a setter, so the getters are checked on their own. Type
    // 3 is an 8-byte double; reading it as a long cuts 2.9 to 2.
    std::memcpy(buf, &d, 8);
    EXPECT_EQ(TVuzizuApi::GetPacketLong(buf, 8, 3), 2);
    EXPECT_DOUBLE_EQ(TVuzizuApi::GetPacketDouble(buf, 8, 3), 2.9);
    EXPECT_EQ(TVuzizuApi::GetPacketString(buf, 8, 3), "2.90");  // "%f": two decimals
    EXPECT_EQ(TVuzizuApi::GetPacketDBLString(buf, 8, 3, 2), "2.90");
    EXPECT_EQ(TVuzizuApi::GetPacketLong(buf, 8, 8), 0);  // no such type
    EXPECT_EQ(TVuzizuApi::GetPacketString(buf, 8, 8), "");

    const struct {
        int Type, Size;
        int64_t Value, Read;
    } ints[] = {{1, 4, -5, -5},
                {2, 8, 1LL << 40, 1LL << 40},
                {5, 2, 70000, 70000 % 65536},
                {7, 1, 300, 44},
                {1, 2, 0x12345, 0x2345}};
    // A value wider than its field keeps its low bytes: 70000 in 2 bytes reads 70000 - 65536 =
    // 4464, and 300 in 1 byte reads 300 - 256 = 44. The sign of -5 survives the round trip.
    for (const auto& c : ints) {
        // The table lists type before size, but the converters take size before type.
        TVuzizuApi::SetPacketLong64(buf, c.Size, c.Type, c.Value);
        EXPECT_EQ(TVuzizuApi::GetPacketLong64(buf, c.Size, c.Type), c.Read) << c.Type << "/" << c.Size;
    }
    // Type 0 is a text field: the setters write characters into it and the numeric getters parse
    // them back.
    TVuzizuApi::SetPacketDouble(buf, 16, 0, 1.25);
    EXPECT_EQ(TVuzizuApi::GetPacketString(buf, 16, 0), "1.25");
    TVuzizuApi::SetPacketString(buf, 16, 0, "-42");
    EXPECT_EQ(TVuzizuApi::GetPacketLong(buf, 16, 0), -42);
    // The last argument is the number of decimals, so 1 turns "-42" into "-42.0".
    EXPECT_EQ(TVuzizuApi::GetPacketDBLString(buf, 16, 0, 1), "-42.0");
    TVuzizuApi::SetPacketString(buf, 8, 3, "3.5");
    EXPECT_FLOAT_EQ(TVuzizuApi::GetPacketFloat(buf, 8, 3), 3.5f);
    TVuzizuApi::SetPacketString(buf, 16, 0, "abc");
    // Text that is not a number throws, unlike an unknown type, which quietly reads as 0.
    EXPECT_THROW(TVuzizuApi::GetPacketLong(buf, 16, 0), std::invalid_argument);
}

TEST(VuzizuApi, RestartStartsTheCompanionAndClosesOnlyAfterInitial) {
    VuzizuStandIn standIn;
    // Counts requests to end the program in place of carrying them out, so the test process
    // survives the restart.
    FakeAppExit appExit;
    TVuzizuApi& api = VuzizuApi();
    api.SetDllPath(standIn.Dir);
    // The companion leaves its command line in this file, one line per start. Dir is joined
    // without a separator, so it has to end with one.
    const std::string args = standIn.Dir + "YOASync.args";
    const std::string expected = "/exe=" + QCoreApplication::applicationFilePath().toStdString() + ";\n";

    api.Restart();  // before any initialisation: no window to tell
    EXPECT_TRUE(api.IsRestartReserved());
    ASSERT_TRUE(ProcessEventsUntil([&] { return ReadFile(args) == expected; }, 20000)) << ReadFile(args);
    EXPECT_EQ(appExit.Count, 0);

    // Initialising is enough for the second restart to close the program; no login is needed.
    VuzizuLib().Init(kVuzizuMockHost, standIn.Dir);
    ASSERT_TRUE(VuzizuLib().IsInitialized());
    api.Restart();
    EXPECT_EQ(appExit.Count, 1);  // the window handled it before the restart returned
    // The companion runs as its own process, so its second line can arrive after Restart has
    // returned and has to be waited for.
    ASSERT_TRUE(ProcessEventsUntil([&] { return ReadFile(args) == expected + expected; }, 20000));
}

TEST(DSOIdMan, Descriptions) {
    const struct {
        std::string Id, Desc;
    } cases[] = {{"300002", "주식현재가_호가체결"},
                 {"912308", "시뮬레이션_매매내역2"},
                 {"336200", "Finder_Radar(336200)"},
                 {"100003", ""},
                 {"", ""},
                 {"x", ""}};
    // Unknown, empty and non-numeric ids give an empty text and do not throw. The numeric overload
    // below answers the same for the ids it shares with this table.
    for (const auto& c : cases) EXPECT_EQ(DSOIdMan().Desc(c.Id), c.Desc) << c.Id;
    EXPECT_EQ(DSOIdMan().Desc(300002), "주식현재가_호가체결");
    EXPECT_EQ(DSOIdMan().Desc(100003), "");
}

}  // namespace
}  // namespace varnok::vuzizu
