// The account server's records in their two wire forms.
#include <gtest/gtest.h>

#include <functional>

#include "sessions/JOProtocols.h"
#include "sessions/JOProtocolsData.h"

namespace varnok {
// Outside the anonymous namespace: clang 14 calls the record's friend functions unused there, though
// the templates below call them.
namespace jo_protocols_test {
// A record with a Boolean member: none of the server's object records has one of its own.
struct TFlagRecord {
    // Each pair gives a member's type and its name, and the order of the pairs is the order of the
    // keys in the written text: Name, Enabled, Amount. The Boolean tests below compare the whole
    // text, so moving a pair changes what they expect.
    VARNOK_JSON_RECORD(TFlagRecord, (std::string, Name), (bool, Enabled), (int64_t, Amount))
};
}  // namespace jo_protocols_test

namespace {
using jo_protocols_test::TFlagRecord;

// T can't be deduced from the argument, so callers name it. RoundTrip<TIDCheckReq>, for instance,
// is then a plain function from text to text, which fits RecordCase::Trip.
template <class T>
std::string RoundTrip(const std::string& AText) {
    // The text goes through a real T, so a key that T doesn't know is lost and a member missing
    // from the text comes back with its zero value; either shows up as a difference from the
    // input. An exception of the read passes on to the caller.
    return JORecordToJson(JORecordFromJson<T>(AText));
}

// The object text of a response: the echoed request and the result, then any further members.
std::string Resp(const std::string& AOp, const std::string& AReq, const std::string& AResult,
                 const std::string& AExtra = "") {
    // Only AResult gets quotes here. AReq must already be a JSON object, and AExtra must bring its
    // own leading comma, as in ,"UserId":"kim". Nothing is escaped. Resp("IDCheck", kIDCheck,
    // "crAlreadyExists") gives
    // {"IDCheckRequest":{"UserId":"kim"},"IDCheckResult":"crAlreadyExists"}.
    return "{\"" + AOp + "Request\":" + AReq + ",\"" + AOp + "Result\":\"" + AResult + "\"" + AExtra + "}";
}

// One row of the round-trip table. The record's type is hidden behind Trip, so that records of
// unrelated types can stand in one vector and be checked by one loop.
struct RecordCase {
    // Used as the trace label, so a mismatch in the loop tells which record it belongs to.
    const char* Name;
    // The RoundTrip instance for the record's type; it has to match the shape of Text, since
    // nothing else ties the two together.
    std::function<std::string(const std::string&)> Trip;
    // Both the input and the expected output. It therefore has to be written just as the writer
    // does it: no spaces between tokens, keys in declaration order, Korean characters unescaped.
    std::string Text;
};

// A fragment, not an object: it has no braces and ends with a comma, so that either kUserTail or
// the ExpId member can follow it directly.
const std::string kUser =
    R"("UserId":"u1","UserPw":"pw","UserName":"홍길동","UserLevel":"2","TelPhone":"010-1","Email":"a@b.c",)"
    R"("JoinDate":"2024-01-02","EndDate_PC":"2025-01-02","Novation_PC":"Y","EndDate_MO":"2025-02-03",)"
    R"("Novation_MO":"N","UserMemo":"메모","Approve":"1","ExpertsCodes":"e1,e2","MgrId":"m1",)";
// Closes the member list, so it has no comma at its end. It is kept apart from kUser because the
// alter request has one more member between the two.
const std::string kUserTail = R"("RefCd":"r1","CpId":"cp","PayDate":"2024-03-04")";
const std::string kSignup = "{" + kUser + kUserTail + "}";
// The signup text with ExpId placed between MgrId and RefCd. The place matters, because the
// comparison is by text and not by content.
const std::string kAlterUser = "{" + kUser + R"("ExpId":"x1",)" + kUserTail + "}";

// Shared by the ID check, delete-user and user-info requests, which all have UserId as their one
// member.
const std::string kIDCheck = R"({"UserId":"kim"})";
// QryMode and OffSetPageNum are numbers here and have values other than 0, so a member that was
// not read back would be written as 0 and noticed.
const std::string kUserList = R"({"QryMode":1,"OffSetPageNum":3,"SearchText":"박"})";
const std::string kDataKey = R"({"UserId":"u","DataKey":"k"})";
const std::string kDataSet = R"({"UserId":"u","DataKey":"k","DataValue":"값"})";
// ThemeBodNum is a text member despite its digits, hence the quotes; as a bare 7 it would not
// match what the record writes.
const std::string kThemeList = R"({"ThemeBodNum":"7"})";
const std::string kTheme = R"({"ThemeCode":"T1","ThemeBodNum":"7","ThemeName":"반도체"})";
const std::string kThemeDel = R"({"ThemeCode":"T1","ThemeBodNum":"7"})";
const std::string kThemeItems = R"({"ThemeCode":"T1"})";
const std::string kThemeItemAdd =
    R"({"StockCode":"005930","ThemeCode":"T1","StockName":"삼성전자","ThemeBodNum":"7"})";
const std::string kThemeItemDel = R"({"StockCode":"005930","ThemeCode":"T1","ThemeBodNum":"7"})";
const std::string kTraders = R"({"UserLevel":""})";
const std::string kTopList = R"({"TraderID":"t1"})";
// LossPrice is a number and stands without quotes, while StockCode is text, which keeps the
// leading zeros of a code such as 000660.
const std::string kTopAdd =
    R"({"TraderID":"t1","StockCode":"000660","StockName":"SK하이닉스","LossPrice":150000})";
// The negative price checks that the sign survives the read and the write.
const std::string kTopAlter = R"({"TraderID":"t1","StockCode":"000660","LossPrice":-5})";
const std::string kTopDel = R"({"TraderID":"t1","StockCode":"000660"})";
const std::string kGroupList = R"({"TraderID":"t1"})";
const std::string kGroup = R"({"GroupId":"g1","GroupName":"관심","TraderID":"t1"})";
const std::string kGroupDel = R"({"GroupId":"g1"})";
const std::string kAllUser = R"({"QryMode":0,"OffSetPageNum":2,"SearchText":""})";
const std::string kGroupUsers = R"({"GroupId":"g1","OffSetPageNum":1,"SearchText":"이"})";
const std::string kGroupMember = R"({"GroupId":"g1","MemberID":"mem"})";
const std::string kSendPush = R"({"GroupId":"g1","GroupName":"관심","PushTitle":"제목","PushText":"본문"})";
const std::string kPushList = R"({"OffSetPageNum":4})";
const std::string kRecvPush = R"({"UserId":"u"})";
const std::string kSearchIDCheck = R"({"Email":"a@b.c"})";
const std::string kSearchID = R"({"Email":"a@b.c","SearchCode":"123456"})";
const std::string kSearchPWCheck = R"({"UserId":"u"})";
const std::string kSearchPW = R"({"UserId":"u","SearchCode":"654321"})";
const std::string kSearchStock = R"({"UserId":"u","FormId":"F1","SearchText":"삼성"})";
const std::string kStockDetails = R"({"UserId":"u","FormId":"F1","StockCode":"005930"})";

// Every record read from its full text and written again gives the same text: the keys are the exact
// field names in declaration order, and every field is read back.
const std::vector<RecordCase>& Cases() {
    // Built on the first call and kept for the run. Results such as crAlreadyExists and
    // agAlreadyExists are not the zero value, so a result skipped in reading would be written as
    // the zero name and fail the comparison. The last two responses are spelled out because their
    // request key is plain "Req" and they carry no result. In the raw string, \n is the
    // two-character JSON escape: it is read as a line feed and must be written as the escape
    // again.
    static const std::vector<RecordCase> cases = {
        {"TLoginInfoSave", RoundTrip<TLoginInfoSave>,
         R"({"UserId":"u","UserStatus":"1","LoginIp":"","ServerIp":"10.0.0.1","UserSystem":"Debian 12",)"
         R"("LoginDevice":"PC","Version":"1.14.6.0","MobileDeviceid":""})"},
        {"TIDCheckReq", RoundTrip<TIDCheckReq>, kIDCheck},
        {"TIDCheckResp", RoundTrip<TIDCheckResp>, Resp("IDCheck", kIDCheck, "crAlreadyExists")},
        {"TSignupReq", RoundTrip<TSignupReq>, kSignup},
        {"TSignupResp", RoundTrip<TSignupResp>, Resp("Signup", kSignup, "srInvalidMobilePhone")},
        {"TAlterUserReq", RoundTrip<TAlterUserReq>, kAlterUser},
        {"TAlterUserResp", RoundTrip<TAlterUserResp>, Resp("AlterUser", kAlterUser, "auError")},
        {"TDeleteUserReq", RoundTrip<TDeleteUserReq>, kIDCheck},
        {"TDeleteUserResp", RoundTrip<TDeleteUserResp>, Resp("DeleteUser", kIDCheck, "duError")},
        {"TSelectUserListReq", RoundTrip<TSelectUserListReq>, kUserList},
        {"TSelectUserListResp", RoundTrip<TSelectUserListResp>, Resp("SelectUserList", kUserList, "suError")},
        {"TSelectUserInfoReq", RoundTrip<TSelectUserInfoReq>, kIDCheck},
        {"TSelectUserInfoResp", RoundTrip<TSelectUserInfoResp>, Resp("SelectUserInfo", kIDCheck, "suiError")},
        {"TDataGetReq", RoundTrip<TDataGetReq>, kDataKey},
        {"TDataGetResp", RoundTrip<TDataGetResp>, Resp("DataGet", kDataKey, "dgError")},
        {"TDataSetReq", RoundTrip<TDataSetReq>, kDataSet},
        {"TDataSetResp", RoundTrip<TDataSetResp>, Resp("DataSet", kDataSet, "dsError")},
        {"TDataDeleteReq", RoundTrip<TDataDeleteReq>, kDataKey},
        {"TDataDeleteResp", RoundTrip<TDataDeleteResp>, Resp("DataDelete", kDataKey, "ddError")},
        {"TSelectThemeListReq", RoundTrip<TSelectThemeListReq>, kThemeList},
        {"TSelectThemeListResp", RoundTrip<TSelectThemeListResp>,
         Resp("SelectThemeList", kThemeList, "stError")},
        {"TAddThemeReq", RoundTrip<TAddThemeReq>, kTheme},
        {"TAddThemeResp", RoundTrip<TAddThemeResp>, Resp("AddTheme", kTheme, "atAlreadyExists")},
        {"TAlterThemeReq", RoundTrip<TAlterThemeReq>, kTheme},
        {"TAlterThemeResp", RoundTrip<TAlterThemeResp>, Resp("AlterTheme", kTheme, "altNotExist")},
        {"TDeleteThemeReq", RoundTrip<TDeleteThemeReq>, kThemeDel},
        {"TDeleteThemeResp", RoundTrip<TDeleteThemeResp>, Resp("DeleteTheme", kThemeDel, "dtNotExist")},
        {"TSelectThemeItemListReq", RoundTrip<TSelectThemeItemListReq>, kThemeItems},
        {"TSelectThemeItemListResp", RoundTrip<TSelectThemeItemListResp>,
         Resp("SelectThemeItemList", kThemeItems, "stiError")},
        {"TAddThemeItemReq", RoundTrip<TAddThemeItemReq>, kThemeItemAdd},
        {"TAddThemeItemResp", RoundTrip<TAddThemeItemResp>,
         Resp("AddThemeItem", kThemeItemAdd, "atiAlreadyExists")},
        {"TDeleteThemeItemReq", RoundTrip<TDeleteThemeItemReq>, kThemeItemDel},
        {"TDeleteThemeItemResp", RoundTrip<TDeleteThemeItemResp>,
         Resp("DeleteThemeItem", kThemeItemDel, "dtiNotExist")},
        {"TSelectTraderListReq", RoundTrip<TSelectTraderListReq>, kTraders},
        {"TSelectTraderListResp", RoundTrip<TSelectTraderListResp>,
         Resp("SelectTraderList", kTraders, "tlError")},
        {"TSelectTopStockListReq", RoundTrip<TSelectTopStockListReq>, kTopList},
        {"TSelectTopStockListResp", RoundTrip<TSelectTopStockListResp>,
         Resp("SelectTopStockList", kTopList, "tslError")},
        {"TAddTopStockReq", RoundTrip<TAddTopStockReq>, kTopAdd},
        {"TAddTopStockResp", RoundTrip<TAddTopStockResp>, Resp("AddTopStock", kTopAdd, "tsAlreadyExists")},
        {"TAlterTopStockReq", RoundTrip<TAlterTopStockReq>, kTopAlter},
        {"TAlterTopStockResp", RoundTrip<TAlterTopStockResp>,
         Resp("AlterTopStock", kTopAlter, "atsNotExist")},
        {"TDeleteTopStockReq", RoundTrip<TDeleteTopStockReq>, kTopDel},
        {"TDeleteTopStockResp", RoundTrip<TDeleteTopStockResp>,
         Resp("DeleteTopStock", kTopDel, "dtsNotExist")},
        {"TSelectGroupListReq", RoundTrip<TSelectGroupListReq>, kGroupList},
        {"TSelectGroupListResp", RoundTrip<TSelectGroupListResp>,
         Resp("SelectGroupList", kGroupList, "sgError")},
        {"TAddGroupReq", RoundTrip<TAddGroupReq>, kGroup},
        {"TAddGroupResp", RoundTrip<TAddGroupResp>, Resp("AddGroup", kGroup, "agAlreadyExists")},
        {"TAlterGroupReq", RoundTrip<TAlterGroupReq>, kGroup},
        {"TAlterGroupResp", RoundTrip<TAlterGroupResp>, Resp("AlterGroup", kGroup, "algNotExist")},
        {"TDeleteGroupReq", RoundTrip<TDeleteGroupReq>, kGroupDel},
        {"TDeleteGroupResp", RoundTrip<TDeleteGroupResp>, Resp("DeleteGroup", kGroupDel, "dglNotExist")},
        {"TSelectAllUserReq", RoundTrip<TSelectAllUserReq>, kAllUser},
        {"TSelectAllUserResp", RoundTrip<TSelectAllUserResp>, Resp("SelectAllUser", kAllUser, "sauError")},
        {"TSelectGroupUserReq", RoundTrip<TSelectGroupUserReq>, kGroupUsers},
        {"TSelectGroupUserResp", RoundTrip<TSelectGroupUserResp>,
         Resp("SelectGroupUser", kGroupUsers, "sguError")},
        {"TAddGroupUserReq", RoundTrip<TAddGroupUserReq>, kGroupMember},
        {"TAddGroupUserResp", RoundTrip<TAddGroupUserResp>,
         Resp("AddGroupUser", kGroupMember, "aguAlreadyExists")},
        {"TDeleteGroupUserReq", RoundTrip<TDeleteGroupUserReq>, kGroupMember},
        {"TDeleteGroupUserResp", RoundTrip<TDeleteGroupUserResp>,
         Resp("DeleteGroupUser", kGroupMember, "dguNotExist")},
        {"TSendPushReq", RoundTrip<TSendPushReq>, kSendPush},
        {"TSendPushResp", RoundTrip<TSendPushResp>, Resp("SendPush", kSendPush, "spError")},
        {"TSelectPushListReq", RoundTrip<TSelectPushListReq>, kPushList},
        {"TSelectPushListResp", RoundTrip<TSelectPushListResp>,
         Resp("SelectPushList", kPushList, "splError")},
        {"TRecvPushListReq", RoundTrip<TRecvPushListReq>, kRecvPush},
        {"TRecvPushListResp", RoundTrip<TRecvPushListResp>, Resp("RecvPushList", kRecvPush, "rplError")},
        {"TSearchIDCheckReq", RoundTrip<TSearchIDCheckReq>, kSearchIDCheck},
        {"TSearchIDCheckResp", RoundTrip<TSearchIDCheckResp>,
         Resp("SearchIDCheck", kSearchIDCheck, "sicError")},
        {"TSearchIDReq", RoundTrip<TSearchIDReq>, kSearchID},
        {"TSearchIDResp", RoundTrip<TSearchIDResp>,
         Resp("SearchID", kSearchID, "siSuccess", R"(,"UserId":"kim")")},
        {"TSearchPWCheckReq", RoundTrip<TSearchPWCheckReq>, kSearchPWCheck},
        {"TSearchPWCheckResp", RoundTrip<TSearchPWCheckResp>,
         Resp("SearchPWCheck", kSearchPWCheck, "spcError")},
        {"TSearchPWReq", RoundTrip<TSearchPWReq>, kSearchPW},
        {"TSearchPWResp", RoundTrip<TSearchPWResp>,
         Resp("SearchPW", kSearchPW, "swError", R"(,"UserPw":"비밀")")},
        {"TSearchStockReq", RoundTrip<TSearchStockReq>, kSearchStock},
        {"TSearchStockResp", RoundTrip<TSearchStockResp>,
         R"({"Req":)" + kSearchStock + R"(,"StockCodes":["005930","005935"]})"},
        {"TSelectStockDetailsReq", RoundTrip<TSelectStockDetailsReq>, kStockDetails},
        {"TSelectStockDetailsResp", RoundTrip<TSelectStockDetailsResp>,
         R"({"Req":)" + kStockDetails + R"(,"Html":"<b>삼성</b>","Text":"줄1\n줄2"})"},
    };
    return cases;
}

// A new record of the protocol is covered by adding a row to Cases(); this loop needs no change.
TEST(JOProtocolsTest, EveryRecordWritesItsFieldsByNameInDeclarationOrderAndReadsThemBack) {
    for (const RecordCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        // Comparing texts rather than parsed values is what makes the order of the keys part of
        // the check. A mismatch doesn't stop the loop, so one run reports every record that
        // differs.
        EXPECT_EQ(c.Trip(c.Text), c.Text);
    }
}

// Members at their zero value are written and not left out, at each level: a number as 0, a text
// as "", a list as [], a nested record with all its own keys, and an enumeration by the name of
// its zero value, here agSuccess.
TEST(JOProtocolsTest, AZeroRecordWritesEveryKeyWithItsZeroValue) {
    EXPECT_EQ(JORecordToJson(TSelectUserListReq{}), R"({"QryMode":0,"OffSetPageNum":0,"SearchText":""})");
    EXPECT_EQ(JORecordToJson(TSearchStockResp{}),
              R"({"Req":{"UserId":"","FormId":"","SearchText":""},"StockCodes":[]})");
    EXPECT_EQ(
        JORecordToJson(TAddGroupResp{}),
        R"({"AddGroupRequest":{"GroupId":"","GroupName":"","TraderID":""},"AddGroupResult":"agSuccess"})");
}

TEST(JOProtocolsTest, KoreanTextIsWrittenUnescaped) {
    TAddGroupReq req{.GroupId = "g", .GroupName = "관심종목", .TraderID = "김"};
    const std::string text = JORecordToJson(req);
    EXPECT_EQ(text, R"({"GroupId":"g","GroupName":"관심종목","TraderID":"김"})");
    // The C++ literal is a backslash followed by u, the start of a JSON character escape.
    EXPECT_EQ(text.find("\\u"), std::string::npos);
    // Escaped text from a peer reads to the same characters.
    EXPECT_EQ(JORecordFromJson<TAddGroupReq>(R"({"GroupName":"\uad00\uc2ec"})").GroupName, "관심");
}

TEST(JOProtocolsTest, MissingKeysReadAsZeroValuesAndExtraKeysAreIgnored) {
    // The nested request is absent and must equal a default-built one, while the result beside it
    // is still read. Other is no member of the record and is skipped without an error.
    const auto only = JORecordFromJson<TAddGroupResp>(R"({"AddGroupResult":"agAlreadyExists","Other":5})");
    EXPECT_EQ(only.AddGroupRequest, TAddGroupReq{});
    EXPECT_TRUE(only.IsAddGroupAlreadyExists());
    EXPECT_FALSE(only.IsAddGroupSuccess());

    // A response without a result reads as success, because agSuccess is the zero value. Code that
    // has to tell a missing result from a successful one can't do so from the record.
    const auto empty = JORecordFromJson<TAddGroupResp>("{}");
    EXPECT_EQ(empty.AddGroupResult, TAddGroupResult::agSuccess);
    EXPECT_TRUE(empty.IsAddGroupSuccess());

    EXPECT_TRUE(JORecordFromJson<TSearchStockResp>(R"({"StockCodes":[]})").StockCodes.empty());
    EXPECT_TRUE(JORecordFromJson<TSearchStockResp>(R"({"Req":{"UserId":"u"}})").StockCodes.empty());
    // A null counts like a missing key: QryMode becomes 0 and SearchText becomes empty, with no
    // exception, unlike a value of a wrong kind.
    const auto nulls = JORecordFromJson<TSelectUserListReq>(R"({"QryMode":null,"SearchText":null})");
    EXPECT_EQ(nulls, TSelectUserListReq{});
}

TEST(JOProtocolsTest, ResultTestsFollowTheOrdinals) {
    // The Is... tests are checked through parsed text, so a name mapped to the wrong enumerator or
    // a test comparing with the wrong one fails here. An empty object stands for the zero ordinal,
    // which has to be the success result.
    EXPECT_TRUE(JORecordFromJson<TIDCheckResp>(R"({"IDCheckResult":"crAlreadyExists"})").IsIDAlreadyExists());
    EXPECT_TRUE(JORecordFromJson<TIDCheckResp>("{}").IsIDCheckSuccess());
    EXPECT_TRUE(JORecordFromJson<TSignupResp>(R"({"SignupResult":"srEmailExists"})").IsEmailExists());
    EXPECT_TRUE(JORecordFromJson<TSignupResp>(R"({"SignupResult":"srError"})").IsSignupError());
    EXPECT_TRUE(
        JORecordFromJson<TDeleteGroupResp>(R"({"DeleteGroupResult":"dglNotExist"})").IsDeleteGroupNotExist());
    EXPECT_TRUE(JORecordFromJson<TAddThemeResp>(R"({"AddThemeResult":"atError"})").IsAddThemeError());
    // This response has a further member after its result, and both have to be read from the same
    // object.
    const auto searchId = JORecordFromJson<TSearchIDResp>(R"({"SearchIDResult":"siSuccess","UserId":"kim"})");
    EXPECT_TRUE(searchId.IsSearchIDSuccess());
    EXPECT_EQ(searchId.UserId, "kim");
}

TEST(JOProtocolsTest, EnumerationsTravelByNameOnly) {
    // An unknown name raises instead of falling back to the zero value, which would turn it into a
    // success.
    EXPECT_THROW(JORecordFromJson<TAddGroupResp>(R"({"AddGroupResult":"agMaybe"})"), EJsonConversion);
    // A number is refused as well: these results are not read by ordinal. The point records
    // further down do the opposite and carry their enumerations as numbers.
    EXPECT_THROW(JORecordFromJson<TAddGroupResp>(R"({"AddGroupResult":2})"), EJsonConversion);
    // nlohmann's own conversions use the names as well.
    TJson json = TDeleteThemeItemResult::dtiNotExist;
    // The comparison is with a JSON string, so an enumeration stored as its number would fail.
    EXPECT_EQ(json, "dtiNotExist");
    EXPECT_EQ(TJson("dtiError").get<TDeleteThemeItemResult>(), TDeleteThemeItemResult::dtiError);
}

TEST(JOProtocolsTest, BooleansMustBeTrueOrFalse) {
    EXPECT_TRUE(JORecordFromJson<TFlagRecord>(R"({"Enabled":true})").Enabled);
    EXPECT_FALSE(JORecordFromJson<TFlagRecord>(R"({"Enabled":false})").Enabled);
    EXPECT_EQ(JORecordToJson(TFlagRecord{.Name = "a", .Enabled = true, .Amount = 1}),
              R"({"Name":"a","Enabled":true,"Amount":1})");
    // No conversion is attempted: the number 1, the text "true" and an empty array are all
    // refused, although each could be taken for a truth value elsewhere.
    for (const char* bad : {R"({"Enabled":1})", R"({"Enabled":"true"})", R"({"Enabled":[]})"}) {
        SCOPED_TRACE(bad);
        // Written out instead of EXPECT_THROW because the message is checked too. ADD_FAILURE is
        // reached when the read returns normally; it is not fatal, so the remaining texts are
        // still tried.
        try {
            JORecordFromJson<TFlagRecord>(bad);
            ADD_FAILURE() << "no exception";
        } catch (const EJsonConversion& e) {
            // The wording is part of the contract, so changing the message in the reader breaks
            // this test.
            EXPECT_STREQ(e.what(), "Invalid JSON value. Boolean expected");
        }
    }
}

TEST(JOProtocolsTest, TextThatIsNotARecordRaises) {
    // These four fail in the parser, before any member is looked at, and share one message. Empty
    // text is among them: it is an error, whereas "{}" is a valid record of zero values.
    for (const char* bad : {"", "{", "not json", "{\"GroupId\":}"}) {
        SCOPED_TRACE(bad);
        try {
            JORecordFromJson<TAddGroupReq>(bad);
            ADD_FAILURE() << "no exception";
        } catch (const EJsonConversion& e) {
            EXPECT_STREQ(e.what(), "Error parsing JSON string");
        }
    }
    // From here on the texts are valid JSON of the wrong kind: an array for the record, a text for
    // a nested record, a text for a list, an object for a text member. The exception type is
    // checked, but not its message.
    EXPECT_THROW(JORecordFromJson<TAddGroupReq>("[1,2]"), EJsonConversion);
    EXPECT_THROW(JORecordFromJson<TAddGroupResp>(R"({"AddGroupRequest":"x"})"), EJsonConversion);
    EXPECT_THROW(JORecordFromJson<TSearchStockResp>(R"({"StockCodes":"005930"})"), EJsonConversion);
    EXPECT_THROW(JORecordFromJson<TAddGroupReq>(R"({"GroupId":{"a":1}})"), EJsonConversion);
}

// The nested request in the text is valid and stands before the bad result "x". A reader that
// assigned members as it met them would already have put the new GroupName in place when the
// result raised; the old name must still be there.
TEST(JOProtocolsTest, AFailedReadLeavesTheRecordAsItWas) {
    TAddGroupResp resp;
    resp.AddGroupRequest.GroupName = "그대로";
    EXPECT_THROW(
        resp.ReadJson(ParseRecordJson(R"({"AddGroupRequest":{"GroupName":"새"},"AddGroupResult":"x"})")),
        EJsonConversion);
    EXPECT_EQ(resp.AddGroupRequest.GroupName, "그대로");
}

TEST(JOProtocolsTest, RecordsConvertThroughNlohmannToo) {
    const TAddTopStockReq req{
        .TraderID = "t", .StockCode = "005930", .StockName = "삼성전자", .LossPrice = 7};
    // Uses the record's implicit conversion to TJson. The two texts have to be equal, so this way
    // must keep the declaration order of the keys just as JORecordToJson does.
    const TJson json = req;
    EXPECT_EQ(JsonToText(json), JORecordToJson(req));
    EXPECT_EQ(json.get<TAddTopStockReq>(), req);
}

// ---- point records ----

TEST(JOProtocolsDataTest, PointRecordsWriteTheirElementsInOrder) {
    // Point records travel as arrays without keys, so the position alone identifies a member:
    // reordering the members changes the wire form. OpType goes out as its ordinal, 3 for
    // poDeposit, and ShowMsg as a JSON Boolean.
    const TPointUpdateReqData req{.UserId = "demo",
                                  .NewPoint = 1500,
                                  .ReqPoint = 0,
                                  .DeltaPoint = 500,
                                  .OpId = "op1",
                                  .OpType = TPointOpType::poDeposit,
                                  .OpDesc = "적립",
                                  .ShowMsg = true};
    EXPECT_EQ(req.ToJson(), R"(["demo",1500,0,500,"op1",3,"적립",true])");
    const TPointUseReqData use{
        .UserId = "demo", .ReqType = TPointReqType::prtWithdraw, .ReqPoint = 10, .TotalPoint = 20};
    // The request stays one element of the response, an array inside the array, rather than being
    // spread over its positions.
    const TPointUseRespData resp{.Req = use, .ExecResult = false, .ErrText = "부족"};
    EXPECT_EQ(resp.ToJson(), R"([["demo",2,10,20],false,"부족"])");
    TJson appended = TJson::array({"x"});
    // ToJA adds the members to the end of the array it is given: "x" stays first and the four
    // members follow at the same level. A caller wanting a nested array has to pass a fresh one.
    use.ToJA(appended);
    EXPECT_EQ(JsonToText(appended), R"(["x","demo",2,10,20])");
}

TEST(JOProtocolsDataTest, PointAmountsBeyondTwoToTheFiftyThirdSurvive) {
    // 2^53 + 1 is 9007199254740993, the first positive integer a double can't hold; a path through
    // a double would give 9007199254740992. The negative amount and INT64_MAX test the same at the
    // other sign and at the top of the range.
    const int64_t big = (int64_t{1} << 53) + 1;
    TPointUpdateReqData req{.UserId = "u", .NewPoint = big, .ReqPoint = -big, .DeltaPoint = INT64_MAX};
    TPointUpdateReqData back;
    back.FromJA(ParseJson(req.ToJson()));
    EXPECT_EQ(back, req);
    EXPECT_EQ(back.NewPoint, 9007199254740993);

    // 3000000000 lies above 2147483647, the largest 32-bit signed value, so a narrower integer
    // anywhere on the way would spoil it.
    TPointData point{.UserId = "u", .UserName = "김", .Point = int64_t{3000000000}, .TimeStamp = 45355.5};
    TPointData pointBack;
    pointBack.FromJA(ParseJson(point.ToJson()));
    EXPECT_EQ(pointBack.Point, int64_t{3000000000});
    // TimeStamp is a double, so it is compared within a tolerance, unlike the integer amounts.
    EXPECT_NEAR(pointBack.TimeStamp, 45355.5, 1e-8);
}

TEST(JOProtocolsDataTest, NestedRecordsRoundTrip) {
    TPointHistoryItemsData items;
    // Update fills the PointData part, while AddItem appends to the list; the two are separate
    // parts of the same record.
    items.Update({.UserId = "demo", .UserName = "김데모", .Point = 1500, .TimeStamp = 45355.25});
    items.AddItem({.No = 1,
                   .OpType = TPointOpType::poPay,
                   .Point = 1500,
                   .ReqPoint = 100,
                   .DeltaPoint = -100,
                   .OpId = "o",
                   .OpName = "결제",
                   .OpDesc = "설명",
                   .OpTime = 45355.0});
    // The members not named keep their defaults, so an almost empty item is taken through the
    // round trip next to a full one.
    items.AddItem({.No = 2, .OpType = TPointOpType::poWithdraw});
    const TPointHistoryRespData resp{.Req = {.UserId = "demo", .Offset = 0, .Count = 100}, .Items = items};
    TPointHistoryRespData back;
    // FromJO expects the record's array under the key "+" of an object; the same key carries it in
    // this test as in the missing-key case of the short-array test.
    back.FromJO(TJson::object({{"+", resp.ToJA()}}));
    EXPECT_EQ(back, resp);
    EXPECT_EQ(back.Items.Count(), 2u);
    // Clear resets both parts: the list becomes empty and PointData equals a default-built one.
    back.Items.Clear();
    EXPECT_EQ(back.Items.Count(), 0u);
    EXPECT_EQ(back.Items.PointData, TPointData{});
}

TEST(JOProtocolsDataTest, ShortArraysReadNothing) {
    // Cleared first: a short array leaves an empty record.
    TPointUpdateReqData req{.UserId = "was", .NewPoint = 9, .ShowMsg = true};
    // Seven elements where the record has eight; ShowMsg is missing. The length is judged as a
    // whole, so the seven present are not taken over either, and the old values "was", 9 and true
    // are gone as well.
    req.FromJA(ParseJson(R"(["demo",1,2,3,"op",1,"d"])"));
    EXPECT_EQ(req, TPointUpdateReqData{});
    // Not cleared: a short or missing array keeps what the record held.
    TPointData point{.UserId = "keep", .Point = 5};
    // Three elements for a record of four. Together with the null value in the next call, this
    // shows that such input is passed over without an exception, so a caller can't tell from the
    // call that nothing was read.
    point.FromJA(ParseJson(R"(["u","n",1])"));
    point.FromJA(TJson());
    EXPECT_EQ(point.UserId, "keep");
    EXPECT_EQ(point.Point, 5);
    TPointUseRespData use;
    use.ErrText = "keep";
    // An object without the "+" key counts as a missing array, so ErrText stays.
    use.FromJO(ParseJson(R"({"x":1})"));
    EXPECT_EQ(use.ErrText, "keep");

    TPointHistoryItemsData items;
    // The outer array has two elements, the point data and the list of items. The time is given as
    // text here, and an empty inner array yields no items rather than an error.
    items.FromJA(ParseJson(R"([["u","n",1500,"2024-03-05T01:00:00.000Z"],[]])"));
    EXPECT_EQ(items.PointData.Point, 1500);
    EXPECT_EQ(items.Count(), 0u);
}

TEST(JOProtocolsDataTest, WrongKindsAndOrdinalsRaiseAndLeaveTheRecord) {
    // The arrays below have the full four elements, so they get past the length check and fail on
    // a value. "u" at the first position is valid in each; UserId still being "keep" shows that
    // nothing is assigned before all elements have been read.
    TPointUseReqData use{.UserId = "keep"};
    EXPECT_THROW(use.FromJA(ParseJson(R"(["u",3,1,1])")), EJsonConversion);  // no TPointReqType 3
    EXPECT_THROW(use.FromJA(ParseJson(R"(["u",-1,1,1])")), EJsonConversion);
    EXPECT_THROW(use.FromJA(ParseJson(R"(["u",1,"many",1])")), EJsonConversion);
    EXPECT_EQ(use.UserId, "keep");
    TPointUseRespData resp;
    EXPECT_THROW(resp.FromJA(ParseJson(R"([5,true,""])")), EJsonConversion);  // nested array expected
}

TEST(JOProtocolsDataTest, CaptionsAndValidity) {
    EXPECT_EQ(ToString(TPointOpType::poNone), "");
    EXPECT_EQ(ToString(TPointOpType::poPayReq), "결제 요청");
    EXPECT_EQ(ToString(TPointOpType::poWithdrawReq), "출금 요청");
    EXPECT_EQ(ToString(TPointOpType::poDeposit), "적립");
    EXPECT_EQ(ToString(TPointOpType::poPay), "결제");
    EXPECT_EQ(ToString(TPointOpType::poWithdraw), "출금");
    // A value outside the enumeration gives an empty caption, the same as poNone, and does not
    // raise. The cast is how such a value can reach ToString.
    EXPECT_EQ(ToString(static_cast<TPointOpType>(9)), "");
    EXPECT_EQ(ToString(TPointReqType::prtPay), "결제");
    EXPECT_EQ(ToString(TPointReqType::prtWithdraw), "출금");
    // prtNone is an enumerator but not a valid request type, so validity means more than being in
    // the range of the enumeration. Reading has its own check: FromJA refuses 3 and -1 by raising.
    EXPECT_FALSE(IsValid(TPointReqType::prtNone));
    EXPECT_TRUE(IsValid(TPointReqType::prtPay));
    EXPECT_TRUE(IsValid(TPointReqType::prtWithdraw));
    EXPECT_FALSE(IsValid(static_cast<TPointReqType>(3)));
}

}  // namespace
}  // namespace varnok
