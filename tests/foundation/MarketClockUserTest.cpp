/*
 * Checks the state the client's parts share: the time-of-day rules and market phase held by
 * GlobalData(), the user record filled from a keyed JSON object, and the handlers that unpack
 * received data arrays. The rules read the fake clock when they are asked, so a table of times can
 * drive them. GlobalData() and ExtraDataCore() give the same object on each call, so what one
 * caller sets another sees. The tests that set the market phase and the log callback therefore
 * reset them before they end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include "foundation/ClientCoreShared.h"
#include "foundation/ExtraData.h"
#include "foundation/GlobalData.h"
#include "foundation/MyDebug.h"
#include "foundation/ProtocolMessages.h"
#include "kit/Kit.h"

using namespace varnok;

// ---- market clock ----------------------------------------------------------------------------------

namespace {

enum class Rule { BeforeOpen, TRByLocalTime, DailyTR, SPTR };

struct ClockCase {
    Rule Predicate;
    int Hour, Minute, Second, Ms;
    bool Expected;
};

// Lets one table cover four methods by turning a row's rule into the matching call. The return
// after the switch is reached only by a value outside the enum, so a new rule needs its own case
// here.
bool Ask(const TGlobalData& AData, Rule ARule) {
    switch (ARule) {
        case Rule::BeforeOpen:
            return AData.IsBeforeMarketOpen();
        case Rule::TRByLocalTime:
            return AData.CanRequestTRByLocalTime();
        case Rule::DailyTR:
            return AData.CanRequestDailyTR();
        case Rule::SPTR:
            return AData.CanRequestSPTR();
    }
    return false;
}

}  // namespace

TEST(MarketClock, PredicatesAtTheirBoundarySeconds) {
    // Rows sit on both sides of each limit, down to the millisecond where that matters. The TR
    // rules refuse from 05:00:00 and allow again at 07:00:00 exactly. The SPTR rule refuses from
    // 15:19:00 and still at 15:35:00, and allows at 15:35:01. The 03:19 row shows that the minute
    // alone does not close it.
    const ClockCase cases[] = {
        {Rule::BeforeOpen, 0, 0, 0, 0, true},
        {Rule::BeforeOpen, 8, 59, 59, 999, true},
        {Rule::BeforeOpen, 9, 0, 0, 0, false},
        {Rule::BeforeOpen, 23, 59, 59, 0, false},
        {Rule::TRByLocalTime, 4, 59, 59, 999, true},
        {Rule::TRByLocalTime, 5, 0, 0, 0, false},
        {Rule::TRByLocalTime, 6, 59, 59, 999, false},
        {Rule::TRByLocalTime, 7, 0, 0, 0, true},
        {Rule::TRByLocalTime, 17, 30, 0, 0, true},  // the afternoon hours 17 and 18 are not 5 and 6
        {Rule::DailyTR, 4, 59, 59, 0, true},
        {Rule::DailyTR, 5, 0, 0, 0, false},
        {Rule::DailyTR, 6, 59, 59, 0, false},
        {Rule::DailyTR, 7, 0, 0, 0, true},
        {Rule::SPTR, 15, 18, 59, 999, true},
        {Rule::SPTR, 15, 19, 0, 0, false},
        {Rule::SPTR, 15, 27, 0, 0, false},
        {Rule::SPTR, 15, 35, 0, 0, false},
        {Rule::SPTR, 15, 35, 1, 0, true},
        {Rule::SPTR, 3, 19, 0, 0, true},
    };
    testkit::FakeClock clock;
    for (const ClockCase& c : cases) {
        // The clock moves while the GlobalData() object stays the same, so a rule that kept an
        // earlier answer would fail at the next row.
        clock.Set(EncodeDateTime(2024, 3, 5, c.Hour, c.Minute, c.Second, c.Ms));
        EXPECT_EQ(Ask(GlobalData(), c.Predicate), c.Expected)
            << "rule " << static_cast<int>(c.Predicate) << " at " << c.Hour << ":" << c.Minute << ":"
            << c.Second << "." << c.Ms;
    }
}

TEST(MarketClock, OneObjectKeepsTheReportedPhase) {
    TMarketTimeData hours;
    hours.SetDefault();
    GlobalData().SetMarketTimeType(TMarketTimeType::mtOpen);
    GlobalData().SetMarketTimeServerTime(EncodeDateTime(2024, 3, 5, 9, 0, 1));
    GlobalData().SetMarketTimeData(hours);
    EXPECT_EQ(&GlobalData(), &GlobalData());
    EXPECT_EQ(GlobalData().MarketTimeType(), TMarketTimeType::mtOpen);
    EXPECT_EQ(GlobalData().MarketTimeServerTime(), EncodeDateTime(2024, 3, 5, 9, 0, 1));
    EXPECT_EQ(GlobalData().MarketTimeData().OpenTime, hours.OpenTime);
    // Puts the phase back, so that later users of the same object do not find the market open.
    GlobalData().SetMarketTimeType(TMarketTimeType::mtUndefined);
}

// ---- user information --------------------------------------------------------------------------------

namespace {

// Built anew on each call, so a test can spoil one key without touching the others' input. The
// level comes as text and the points as a number, and "extra" stands for a key the record does not
// read.
TJson UserInfoObject() {
    return TJson::parse(R"({
        "um": "홍길동", "ui": "demo", "up": "demo1234", "tp": "010-1234-5678", "ma": "demo@example.com",
        "jd": "2023-05-01T00:00:00.000Z", "ul": "2", "POINT": 1500, "MGR_ID": "mgr01", "MGR_NM": "관리자",
        "EXP_ID": "exp01,exp02", "EXP_NM": "전문가1,전문가2", "MY_REF_CD": "REF77", "extra": [1, 2]
    })");
}

}  // namespace

TEST(UserInfoData, FromJOFillsEveryKeyedField) {
    TUserInfoData user;
    user.RefCd = "kept";
    user.FromJO(UserInfoObject());
    EXPECT_EQ(user.UserName, "홍길동");
    EXPECT_EQ(user.UserId, "demo");
    EXPECT_EQ(user.UserPwd, "demo1234");
    EXPECT_EQ(user.UserMobile, "010-1234-5678");
    EXPECT_EQ(user.UserEmail, "demo@example.com");
    // Only the day is compared. Seoul is nine hours ahead of UTC, so midnight UTC stays on the
    // same date, while a time from 15:00 UTC on would fall on the next.
    EXPECT_EQ(DateOf(user.RegDate), EncodeDateTime(2023, 5, 1));  // 09:00 in Seoul
    EXPECT_EQ(user.UserLevel, TUserLevel::ulExpert);
    EXPECT_EQ(user.Point, 1500);
    EXPECT_EQ(user.MgrId, "mgr01");
    EXPECT_EQ(user.MgrName, "관리자");
    EXPECT_EQ(user.ExpId, "exp01,exp02");
    EXPECT_EQ(user.ExpName, "전문가1,전문가2");
    EXPECT_EQ(user.MyRefCd, "REF77");
    EXPECT_EQ(user.RefCd, "kept");  // no key of its own
}

TEST(UserInfoData, FromJOMissingKeysEmptyAndNonObjectsIgnored) {
    TUserInfoData user;
    user.FromJO(UserInfoObject());
    user.FromJO(TJson());               // null: nothing
    user.FromJO(TJson::array({1, 2}));  // no object: nothing
    EXPECT_EQ(user.UserId, "demo");

    // An object replaces, it does not merge: each keyed field it lacks goes back to empty, zero or
    // ulNone. Only null and non-objects leave the record as it was.
    user.FromJO(TJson::parse(R"({"ui": "other"})"));
    EXPECT_EQ(user.UserId, "other");
    EXPECT_EQ(user.UserName, "");
    EXPECT_EQ(user.Point, 0);
    EXPECT_EQ(user.RegDate, 0.0);
    EXPECT_EQ(user.ExpId, "");
    EXPECT_EQ(user.UserLevel, TUserLevel::ulNone);
}

TEST(UserInfoData, LevelTextMapsToTheLevel) {
    // Only 2, 3 and 7 name a level, as text or as a number. The whole text must be the number, so
    // "x3" and "3.5" give ulNone and raise nothing.
    const std::pair<TJson, TUserLevel> cases[] = {
        {"2", TUserLevel::ulExpert}, {"3", TUserLevel::ulAdmin}, {"7", TUserLevel::ulMaster},
        {"5", TUserLevel::ulNone},   {"0", TUserLevel::ulNone},  {"x3", TUserLevel::ulNone},
        {"", TUserLevel::ulNone},    {3, TUserLevel::ulAdmin},   {"3.5", TUserLevel::ulNone},
    };
    for (const auto& [value, level] : cases) {
        TUserInfoData user;
        TJson jo = TJson::object();
        jo["ul"] = value;
        user.FromJO(jo);
        EXPECT_EQ(user.UserLevel, level) << value.dump();
    }
}

TEST(UserInfoData, FromJOBadPointRaisesAfterTheFieldsBeforeIt) {
    TUserInfoData user;
    user.MgrId = "old";
    TJson jo = UserInfoObject();
    // Fields are filled one after another and nothing is rolled back, so after the exception the
    // record is mixed: the new user id stands beside the old manager id. Moving the point in the
    // reading order changes which fields survive.
    jo["POINT"] = "many";
    EXPECT_THROW(user.FromJO(jo), EJsonConversion);
    EXPECT_EQ(user.UserId, "demo");  // read before the point
    EXPECT_EQ(user.UserLevel, TUserLevel::ulExpert);
    EXPECT_EQ(user.MgrId, "old");  // after it: untouched
}

TEST(UserInfoData, ExpertIdMembershipComparesWholeIds) {
    struct Case {
        const char* ExpId;
        const char* Asked;
        bool Expected;
    };
    // The list is split at its commas and whole parts are compared, so "2" is not found in
    // "12,34", nor is "12,34" itself. An empty id is not found even in an empty list, and the gap
    // in "12,,34" does not hide the 34 after it.
    const Case cases[] = {
        {"12,34", "34", true}, {"12,34", "12", true}, {"12,34", "2", false},     {"12,34", "3", false},
        {"12,34", "4", false}, {"12,34", "1", false}, {"12,34", "12,34", false}, {"12,34", "", false},
        {"", "", false},       {"", "12", false},     {"12", "12", true},        {"12,,34", "34", true},
    };
    for (const Case& c : cases) {
        TUserInfoData user;
        user.ExpId = c.ExpId;
        EXPECT_EQ(user.ExistsExpId(c.Asked), c.Expected) << c.ExpId << " / " << c.Asked;
    }
    TUserInfoData user;
    // Without an argument the question is whether the user has any expert id at all.
    EXPECT_FALSE(user.ExistsExpId());
    EXPECT_TRUE(user.ExpIdArray().empty());
    user.ExpId = "a,b";
    EXPECT_TRUE(user.ExistsExpId());
    EXPECT_EQ(user.ExpIdArray(), (std::vector<std::string>{"a", "b"}));
}

TEST(UserInfoData, SortedByExpertNameThroughTheInstalledLookup) {
    const std::map<std::string, std::string> experts = {
        {"e1", "delta"}, {"e2", "Alpha"}, {"e3", "charlie"}, {"e4", "BRAVO"}, {"e5", "가나"}};
    TUserInfoData user;
    // e9 has no entry in the map and is left out of the result, so six ids give five. By name the
    // order is Alpha, BRAVO, charlie, delta and then the Korean one.
    user.ExpId = "e1,e9,e5,e2,e3,e4";

    EXPECT_TRUE(user.ExpIdArraySortedByExpName().empty());  // no expert list: no expert known

    // The lookup holds experts by reference, so the map has to outlive the calls made through it.
    // An empty optional says that the id is unknown.
    SetExpertNameLookup([&](const std::string& AId) -> std::optional<std::string> {
        auto it = experts.find(AId);
        if (it == experts.end()) return std::nullopt;
        return it->second;
    });
    EXPECT_EQ(user.ExpIdArraySortedByExpName(), (std::vector<std::string>{"e2", "e4", "e3", "e1", "e5"}));
    user.ExpId.clear();
    EXPECT_TRUE(user.ExpIdArraySortedByExpName().empty());
}

TEST(UserInfoData, OneProcessWideUserAndItsTwoAnnouncements) {
    EXPECT_EQ(&ExtraDataCore(), &ExtraDataCore());
    // Holds only while nobody has filled the shared user; the tests above work on records of their
    // own.
    EXPECT_EQ(ExtraDataCore().UserInfoData().UserId, "");
    // "new user data" and "the logged-in user's data loaded" reach different subscribers
    testkit::MessageRecorder rec;
    // Both messages are watched and only one is sent, so a mix-up of the two would show as "data"
    // or as an extra entry.
    rec.Watch<TMsgUserInfoData>([](const TMsgUserInfoData&) { return std::string("data"); })
        .Watch<TMsgUserInfoDataLoaded>([](const TMsgUserInfoDataLoaded&) { return std::string("loaded"); });
    TMessageManager::DefaultManager().SendMessage(nullptr, TMsgUserInfoDataLoaded());
    EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"loaded"}));
}

// ---- shared client hooks -----------------------------------------------------------------------------

TEST(ClientCoreShared, UnpackingFormsIgnoreShortArraysAndLogWholeLists) {
    TClientCoreShared& shared = ClientCoreShared();
    // The item forms need four elements and the list form two; with fewer they return before
    // converting anything. Once the array is long enough, a text where the number belongs raises,
    // as the "x" below does.
    EXPECT_NO_THROW(shared.ProcessDataItem(TJson::array({1, "a", TJson::array()}), "", ""));
    EXPECT_NO_THROW(shared.ProcessDataItemChange(TJson::array({1, "a", 0}), "", ""));
    EXPECT_NO_THROW(shared.ProcessDataItems(TJson::array({1}), "", ""));
    // 258 does not fit in one byte, and a full array carrying it is still taken without an
    // exception.
    EXPECT_NO_THROW(shared.ProcessDataItemChange(TJson::array({1, "a", 258, TJson::array()}), "", ""));
    EXPECT_THROW(shared.ProcessDataItem(TJson::array({"x", "a", TJson::array(), 0}), "", ""),
                 EJsonConversion);

    std::vector<std::string> lines;
    MyDebug().OnLog = [&](const void*, int, const std::string& m, const std::string& t) {
        lines.push_back(t + ">" + m);
    };
    // Three empty entries under id 777 appear in the log as Data.Count=3 and DataId=777. The whole
    // list gives one line, not one for each entry, and that line is logged twice: without a title
    // and under the general data title.
    shared.ProcessDataItems(
        TJson::array({777, TJson::array({TJson::array(), TJson::array(), TJson::array()})}), "", "");
    // The callback writes into the local lines, so it must be gone before the test returns.
    MyDebug().OnLog = nullptr;
    MyLogEx().Flush();
    const std::string line = "======> 데이터 수신|DataName=|DataId=777|Data.Count=3|Count=0";
    EXPECT_EQ(lines, (std::vector<std::string>{">" + line, "범용데이터>" + line}));
}
