/*
 * Defines, mostly through macros, the records that the account-server session (JOClientCore.h)
 * sends and receives. One operation word ties the parts together: AddTheme gives TAddThemeReq,
 * TAddThemeResult and TAddThemeResp, and the session's hub command list builds the same record
 * names, so none can be renamed alone. Request and result enumeration must be declared before the
 * line that makes the response. The outcome tests compare ordinals, not names, which makes the
 * order of the values in a result enumeration part of its meaning. Login information, stock
 * search, stock details and the manager list stand outside this pattern.
 */
#pragma once
// Requests and replies of the account server's user, theme, partner, group, push, key/value and
// search commands. Each travels as the JSON text of its object form in the frame's "t"
// (JORecordJson.h). Every response holds the request it answers, as the server echoes it, and a
// result whose first value means success.

#include <memory>
#include <string>
#include <vector>

#include "sessions/JORecordJson.h"

namespace varnok {

using TStringArray = std::vector<std::string>;

// A response record: the echoed request and the result of one operation, then any further fields.
#define VARNOK_JO_RESPONSE(Op, ...)                            \
    VARNOK_JSON_RECORD(T##Op##Resp, (T##Op##Req, Op##Request), \
                       (T##Op##Result, Op##Result)__VA_OPT__(, ) __VA_ARGS__)
// A result test of a response record: true when the result has the given ordinal.
#define VARNOK_JO_IS(Name, Op, Ordinal)                   \
    bool Is##Name() const {                               \
        return static_cast<int>(Op##Result) == (Ordinal); \
    }
// For AddTheme this gives IsAddThemeSuccess() at ordinal 0 and IsAddThemeError() at ordinal 1.
// Nothing checks that the second value of the enumeration really is the error, so an enumeration
// with another meaning there must not use this pair.
#define VARNOK_JO_IS_SE(Op) VARNOK_JO_IS(Op##Success, Op, 0) VARNOK_JO_IS(Op##Error, Op, 1)
// The usual response shapes: Success/Error, plus AlreadyExists or NotExist at ordinal 2.
#define VARNOK_JO_RESP_SE(Op, ...)                                            \
    struct T##Op##Resp {                                                      \
        VARNOK_JO_RESPONSE(Op __VA_OPT__(, ) __VA_ARGS__) VARNOK_JO_IS_SE(Op) \
    };
// With atAlreadyExists, the third value and so ordinal 2, IsAddThemeAlreadyExists() is true while
// the success and the error test are both false. A handler that asks only for the error would miss
// this outcome.
#define VARNOK_JO_RESP_SEA(Op)                                                            \
    struct T##Op##Resp {                                                                  \
        VARNOK_JO_RESPONSE(Op) VARNOK_JO_IS_SE(Op) VARNOK_JO_IS(Op##AlreadyExists, Op, 2) \
    };
// Differs from VARNOK_JO_RESP_SEA only in the name of the test at ordinal 2. Either one compiles
// with any result enumeration, so the choice has to follow the third value of T<Op>Result.
#define VARNOK_JO_RESP_SEN(Op)                                                       \
    struct T##Op##Resp {                                                             \
        VARNOK_JO_RESPONSE(Op) VARNOK_JO_IS_SE(Op) VARNOK_JO_IS(Op##NotExist, Op, 2) \
    };

// ---- result enumerations ----
VARNOK_JSON_ENUM(TIDCheckResult, crSuccess, crAlreadyExists)
VARNOK_JSON_ENUM(TSignupResult, srSuccess, srError, srEmailExists, srUserIdExists, srInvalidPwd,
                 srInvalidUserId, srInvalidMobilePhone)
VARNOK_JSON_ENUM(TAlterUserResult, auSuccess, auError)
VARNOK_JSON_ENUM(TDeleteUserResult, duSuccess, duError)
VARNOK_JSON_ENUM(TSelectUserListResult, suSuccess, suError)
VARNOK_JSON_ENUM(TSelectUserInfoResult, suiSuccess, suiError)
VARNOK_JSON_ENUM(TDataGetResult, dgSuccess, dgError)
VARNOK_JSON_ENUM(TDataSetResult, dsSuccess, dsError)
VARNOK_JSON_ENUM(TDataDeleteResult, ddSuccess, ddError)
VARNOK_JSON_ENUM(TSelectThemeListResult, stSuccess, stError)
VARNOK_JSON_ENUM(TAddThemeResult, atSuccess, atError, atAlreadyExists)
VARNOK_JSON_ENUM(TAlterThemeResult, altSuccess, altError, altNotExist)
VARNOK_JSON_ENUM(TDeleteThemeResult, dtSuccess, dtError, dtNotExist)
VARNOK_JSON_ENUM(TSelectThemeItemListResult, stiSuccess, stiError)
VARNOK_JSON_ENUM(TAddThemeItemResult, atiSuccess, atiError, atiAlreadyExists)
VARNOK_JSON_ENUM(TDeleteThemeItemResult, dtiSuccess, dtiError, dtiNotExist)
VARNOK_JSON_ENUM(TSelectTopStockListResult, tslSuccess, tslError)
VARNOK_JSON_ENUM(TAddTopStockResult, tsSuccess, tsError, tsAlreadyExists)
VARNOK_JSON_ENUM(TAlterTopStockResult, atsSuccess, atsError, atsNotExist)
VARNOK_JSON_ENUM(TDeleteTopStockResult, dtsSuccess, dtsError, dtsNotExist)
VARNOK_JSON_ENUM(TSelectTraderListResult, tlSuccess, tlError)
VARNOK_JSON_ENUM(TSelectGroupListResult, sgSuccess, sgError)
VARNOK_JSON_ENUM(TAddGroupResult, agSuccess, agError, agAlreadyExists)
VARNOK_JSON_ENUM(TAlterGroupResult, algSuccess, algError, algNotExist)
VARNOK_JSON_ENUM(TDeleteGroupResult, dglSuccess, dglError, dglNotExist)
VARNOK_JSON_ENUM(TSelectAllUserResult, sauSuccess, sauError)
VARNOK_JSON_ENUM(TSelectGroupUserResult, sguSuccess, sguError)
VARNOK_JSON_ENUM(TAddGroupUserResult, aguSuccess, aguError, aguAlreadyExists)
VARNOK_JSON_ENUM(TDeleteGroupUserResult, dguSuccess, dguError, dguNotExist)
VARNOK_JSON_ENUM(TSendPushResult, spSuccess, spError)
VARNOK_JSON_ENUM(TSelectPushListResult, splSuccess, splError)
VARNOK_JSON_ENUM(TRecvPushListResult, rplSuccess, rplError)
VARNOK_JSON_ENUM(TSearchIDCheckResult, sicSuccess, sicError)
VARNOK_JSON_ENUM(TSearchIDResult, siSuccess, siError)
VARNOK_JSON_ENUM(TSearchPWCheckResult, spcSuccess, spcError)
VARNOK_JSON_ENUM(TSearchPWResult, swSuccess, swError)

// ---- login information (no response record) ----
struct TLoginInfoSave {
    // Goes out as command 103 and has no result to wait for, hence no entry in the hub command
    // list. The session keeps its copy as LoginInfoSave().
    VARNOK_JSON_RECORD(TLoginInfoSave, (std::string, UserId), (std::string, UserStatus),
                       (std::string, LoginIp), (std::string, ServerIp), (std::string, UserSystem),
                       (std::string, LoginDevice), (std::string, Version), (std::string, MobileDeviceid))
};

// ---- users ----
struct TIDCheckReq {
    VARNOK_JSON_RECORD(TIDCheckReq, (std::string, UserId))
};
// Written out because TIDCheckResult has no error value: its ordinal 1 is crAlreadyExists, which
// VARNOK_JO_RESP_SE would offer as IsIDCheckError().
struct TIDCheckResp {
    VARNOK_JO_RESPONSE(IDCheck)
    VARNOK_JO_IS(IDCheckSuccess, IDCheck, 0)
    VARNOK_JO_IS(IDAlreadyExists, IDCheck, 1)
};

// The account attributes of sign-up; alter-user carries the same with ExpId after MgrId.
#define VARNOK_JO_USER_HEAD                                                                                \
    (std::string, UserId), (std::string, UserPw), (std::string, UserName), (std::string, UserLevel),       \
        (std::string, TelPhone), (std::string, Email), (std::string, JoinDate), (std::string, EndDate_PC), \
        (std::string, Novation_PC), (std::string, EndDate_MO), (std::string, Novation_MO),                 \
        (std::string, UserMemo), (std::string, Approve), (std::string, ExpertsCodes), (std::string, MgrId)
// Neither list ends with a comma, so the record that uses them puts one between. The head has 15
// members and the tail 3, which makes 18 for sign-up; a member added to either list enters both
// requests.
#define VARNOK_JO_USER_TAIL (std::string, RefCd), (std::string, CpId), (std::string, PayDate)

struct TSignupReq {
    VARNOK_JSON_RECORD(TSignupReq, VARNOK_JO_USER_HEAD, VARNOK_JO_USER_TAIL)
};
// Only ordinals 0 to 2 have a test. The values from srUserIdExists (3) to srInvalidMobilePhone (6)
// make all three tests false, so a caller that must tell them apart, or catch every failure,
// compares SignupResult itself or asks for "not success".
struct TSignupResp {
    VARNOK_JO_RESPONSE(Signup)
    VARNOK_JO_IS_SE(Signup)
    VARNOK_JO_IS(EmailExists, Signup, 2)
};

struct TAlterUserReq {
    // The attributes are split into two lists so that ExpId can stand between MgrId and RefCd,
    // which gives 19 members. A member meant for alter-user alone belongs on this line and not in
    // the lists.
    VARNOK_JSON_RECORD(TAlterUserReq, VARNOK_JO_USER_HEAD, (std::string, ExpId), VARNOK_JO_USER_TAIL)
};
VARNOK_JO_RESP_SE(AlterUser)

struct TDeleteUserReq {
    VARNOK_JSON_RECORD(TDeleteUserReq, (std::string, UserId))
};
VARNOK_JO_RESP_SE(DeleteUser)

struct TSelectUserListReq {
    VARNOK_JSON_RECORD(TSelectUserListReq, (int32_t, QryMode), (int32_t, OffSetPageNum),
                       (std::string, SearchText))
};
// The response has no rows, only the echoed request and the result. The session keeps the reply's
// data object apart, as SelectUserListJO(); the other list commands work the same way.
VARNOK_JO_RESP_SE(SelectUserList)

struct TSelectUserInfoReq {
    VARNOK_JSON_RECORD(TSelectUserInfoReq, (std::string, UserId))
};
VARNOK_JO_RESP_SE(SelectUserInfo)

// ---- key/value data ----
struct TDataGetReq {
    VARNOK_JSON_RECORD(TDataGetReq, (std::string, UserId), (std::string, DataKey))
};
// No field holds the value that was read: the session keeps the reply's data as SelectGetDataJO().
// Its kept copies are named GetDataReq() and GetDataResp(), although the types say DataGet.
VARNOK_JO_RESP_SE(DataGet)

struct TDataSetReq {
    // DataValue is a single string, so the sender has to turn structured data into text first and
    // the reader has to parse it again.
    VARNOK_JSON_RECORD(TDataSetReq, (std::string, UserId), (std::string, DataKey), (std::string, DataValue))
};
VARNOK_JO_RESP_SE(DataSet)

struct TDataDeleteReq {
    VARNOK_JSON_RECORD(TDataDeleteReq, (std::string, UserId), (std::string, DataKey))
};
// With just success and error, the result has no value for a key that did not exist, unlike the
// deletion of a theme.
VARNOK_JO_RESP_SE(DataDelete)

// ---- themes ----
struct TSelectThemeListReq {
    VARNOK_JSON_RECORD(TSelectThemeListReq, (std::string, ThemeBodNum))
};
VARNOK_JO_RESP_SE(SelectThemeList)

struct TAddThemeReq {
    VARNOK_JSON_RECORD(TAddThemeReq, (std::string, ThemeCode), (std::string, ThemeBodNum),
                       (std::string, ThemeName))
};
VARNOK_JO_RESP_SEA(AddTheme)

struct TAlterThemeReq {
    // Has the same members as TAddThemeReq; the record type alone makes it command 132 instead of
    // 131.
    VARNOK_JSON_RECORD(TAlterThemeReq, (std::string, ThemeCode), (std::string, ThemeBodNum),
                       (std::string, ThemeName))
};
VARNOK_JO_RESP_SEN(AlterTheme)

struct TDeleteThemeReq {
    VARNOK_JSON_RECORD(TDeleteThemeReq, (std::string, ThemeCode), (std::string, ThemeBodNum))
};
VARNOK_JO_RESP_SEN(DeleteTheme)

struct TSelectThemeItemListReq {
    VARNOK_JSON_RECORD(TSelectThemeItemListReq, (std::string, ThemeCode))
};
VARNOK_JO_RESP_SE(SelectThemeItemList)

struct TAddThemeItemReq {
    // StockCode stands before ThemeCode and both are strings, so the compiler does not notice when
    // the two are swapped.
    VARNOK_JSON_RECORD(TAddThemeItemReq, (std::string, StockCode), (std::string, ThemeCode),
                       (std::string, StockName), (std::string, ThemeBodNum))
};
VARNOK_JO_RESP_SEA(AddThemeItem)

struct TDeleteThemeItemReq {
    VARNOK_JSON_RECORD(TDeleteThemeItemReq, (std::string, StockCode), (std::string, ThemeCode),
                       (std::string, ThemeBodNum))
};
VARNOK_JO_RESP_SEN(DeleteThemeItem)

// ---- traders and their top stocks ----
struct TSelectTraderListReq {
    // The level is text here, not the TUserLevel enumeration that the login response uses.
    VARNOK_JSON_RECORD(TSelectTraderListReq, (std::string, UserLevel))
};
VARNOK_JO_RESP_SE(SelectTraderList)

struct TSelectTopStockListReq {
    VARNOK_JSON_RECORD(TSelectTopStockListReq, (std::string, TraderID))
};
// The kept data of this command has a name of its own, SelectTopStockItemListJO().
VARNOK_JO_RESP_SE(SelectTopStockList)

struct TAddTopStockReq {
    // LossPrice is a signed 32-bit whole number: it takes no fraction and nothing above
    // 2,147,483,647.
    VARNOK_JSON_RECORD(TAddTopStockReq, (std::string, TraderID), (std::string, StockCode),
                       (std::string, StockName), (int32_t, LossPrice))
};
VARNOK_JO_RESP_SEA(AddTopStock)

struct TAlterTopStockReq {
    // TraderID and StockCode pick the row and LossPrice is the new value. StockName is not sent,
    // so this request cannot change it.
    VARNOK_JSON_RECORD(TAlterTopStockReq, (std::string, TraderID), (std::string, StockCode),
                       (int32_t, LossPrice))
};
VARNOK_JO_RESP_SEN(AlterTopStock)

struct TDeleteTopStockReq {
    VARNOK_JSON_RECORD(TDeleteTopStockReq, (std::string, TraderID), (std::string, StockCode))
};
VARNOK_JO_RESP_SEN(DeleteTopStock)

// ---- groups and their members ----
struct TSelectGroupListReq {
    VARNOK_JSON_RECORD(TSelectGroupListReq, (std::string, TraderID))
};
VARNOK_JO_RESP_SE(SelectGroupList)

struct TAddGroupReq {
    VARNOK_JSON_RECORD(TAddGroupReq, (std::string, GroupId), (std::string, GroupName),
                       (std::string, TraderID))
};
VARNOK_JO_RESP_SEA(AddGroup)

struct TAlterGroupReq {
    VARNOK_JSON_RECORD(TAlterGroupReq, (std::string, GroupId), (std::string, GroupName),
                       (std::string, TraderID))
};
VARNOK_JO_RESP_SEN(AlterGroup)

struct TDeleteGroupReq {
    // Carries no TraderID, unlike adding and altering, so GroupId alone has to identify the group.
    VARNOK_JSON_RECORD(TDeleteGroupReq, (std::string, GroupId))
};
VARNOK_JO_RESP_SEN(DeleteGroup)

struct TSelectAllUserReq {
    // The same members as TSelectUserListReq, yet a type of its own: the session subscribes by
    // record type, and this one goes as command 157 while the other goes as 119. Sharing one type
    // would lose that difference.
    VARNOK_JSON_RECORD(TSelectAllUserReq, (int32_t, QryMode), (int32_t, OffSetPageNum),
                       (std::string, SearchText))
};
VARNOK_JO_RESP_SE(SelectAllUser)

struct TSelectGroupUserReq {
    // Asks for one page at a time. SelectGroupUserListJO() holds only the latest reply, so a
    // screen that gathers several pages must collect them itself; the echoed request tells which
    // group, page and search text a response belongs to.
    VARNOK_JSON_RECORD(TSelectGroupUserReq, (std::string, GroupId), (int32_t, OffSetPageNum),
                       (std::string, SearchText))
};
VARNOK_JO_RESP_SE(SelectGroupUser)

struct TAddGroupUserReq {
    // Names one member, so adding three users takes three requests, whose responses are told apart
    // by the echoed MemberID.
    VARNOK_JSON_RECORD(TAddGroupUserReq, (std::string, GroupId), (std::string, MemberID))
};
VARNOK_JO_RESP_SEA(AddGroupUser)

struct TDeleteGroupUserReq {
    VARNOK_JSON_RECORD(TDeleteGroupUserReq, (std::string, GroupId), (std::string, MemberID))
};
VARNOK_JO_RESP_SEN(DeleteGroupUser)

// ---- pushes ----
struct TSendPushReq {
    VARNOK_JSON_RECORD(TSendPushReq, (std::string, GroupId), (std::string, GroupName),
                       (std::string, PushTitle), (std::string, PushText))
};
VARNOK_JO_RESP_SE(SendPush)

struct TSelectPushListReq {
    // Asks by page and names no user, while TRecvPushListReq asks by user and has no page. Their
    // data is kept apart too, as SelectPushListJO() and RecvPushListJO().
    VARNOK_JSON_RECORD(TSelectPushListReq, (int32_t, OffSetPageNum))
};
VARNOK_JO_RESP_SE(SelectPushList)

struct TRecvPushListReq {
    VARNOK_JSON_RECORD(TRecvPushListReq, (std::string, UserId))
};
VARNOK_JO_RESP_SE(RecvPushList)

// ---- finding an id or a password ----
struct TSearchIDCheckReq {
    // The check carries the Email alone, and TSearchIDReq repeats it together with a SearchCode,
    // so the screen has to hold on to the Email between the two requests.
    VARNOK_JSON_RECORD(TSearchIDCheckReq, (std::string, Email))
};
VARNOK_JO_RESP_SE(SearchIDCheck)

struct TSearchIDReq {
    VARNOK_JSON_RECORD(TSearchIDReq, (std::string, Email), (std::string, SearchCode))
};
// The extra field follows the request and the result, so the found id is read straight from the
// response as UserId. The echoed SearchIDRequest has only the Email and the code. Test
// IsSearchIDSuccess() before using the id.
VARNOK_JO_RESP_SE(SearchID, (std::string, UserId))

struct TSearchPWCheckReq {
    VARNOK_JSON_RECORD(TSearchPWCheckReq, (std::string, UserId))
};
VARNOK_JO_RESP_SE(SearchPWCheck)

struct TSearchPWReq {
    VARNOK_JSON_RECORD(TSearchPWReq, (std::string, UserId), (std::string, SearchCode))
};
// UserPw is the extra field here; the id it belongs to is in the echoed SearchPWRequest.
VARNOK_JO_RESP_SE(SearchPW, (std::string, UserPw))

// ---- stock search and details (no result field) ----
struct TSearchStockReq {
    // FormId and SearchText come back in the response's Req, so a receiver can match a result with
    // the question that caused it.
    VARNOK_JSON_RECORD(TSearchStockReq, (std::string, UserId), (std::string, FormId),
                       (std::string, SearchText))
};
struct TSearchStockResp {
    // Without a result field there is no success test, and a search without a match can show only
    // as an empty StockCodes. The echo is called Req here, not SearchStockRequest.
    VARNOK_JSON_RECORD(TSearchStockResp, (TSearchStockReq, Req), (TStringArray, StockCodes))
};

// SendSelectStockDetails sends nothing for an empty StockCode, so no response follows such a call.
struct TSelectStockDetailsReq {
    VARNOK_JSON_RECORD(TSelectStockDetailsReq, (std::string, UserId), (std::string, FormId),
                       (std::string, StockCode))
};
struct TSelectStockDetailsResp {
    VARNOK_JSON_RECORD(TSelectStockDetailsResp, (TSelectStockDetailsReq, Req), (std::string, Html),
                       (std::string, Text))
};

// The manager list is not read field by field: the reply's whole object, shared with whoever holds
// the response while it is delivered.
struct TSelectMgrListResp {
    // A holder that copies the pointer keeps the object alive after the delivery, and const keeps
    // the holders from changing it for each other. It is null in a response that nobody has filled
    // yet.
    std::shared_ptr<const TJson> DataJO;
};

}  // namespace varnok
