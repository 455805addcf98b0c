#pragma once
// The point records of the account server. They travel as positional JSON arrays under "+" of a
// frame's "d" (JORecordJson.h); amounts are 64-bit.

#include <string>
#include <vector>

#include "foundation/Core.h"
#include "sessions/JORecordJson.h"

namespace varnok {

// The kind of a point movement.
VARNOK_JSON_ENUM(TPointOpType, poNone, poPayReq, poWithdrawReq, poDeposit, poPay, poWithdraw)
// The kind of a point request made by the user.
VARNOK_JSON_ENUM(TPointReqType, prtNone, prtPay, prtWithdraw)

// The captions shown to the user; empty for poNone/prtNone and for an ordinal outside the type.
std::string ToString(TPointOpType AValue);
std::string ToString(TPointReqType AValue);
// True for prtPay and prtWithdraw only.
bool IsValid(TPointReqType AValue);

struct TPointUpdateReqData {
    VARNOK_JA_RECORD(TPointUpdateReqData, true, (std::string, UserId), (int64_t, NewPoint),
                     (int64_t, ReqPoint), (int64_t, DeltaPoint), (std::string, OpId), (TPointOpType, OpType),
                     (std::string, OpDesc), (bool, ShowMsg))
};

struct TPointUpdateRespData {
    VARNOK_JA_RECORD(TPointUpdateRespData, false, (TPointUpdateReqData, Req), (bool, Result),
                     (std::string, ErrText))
    VARNOK_JA_FROM_JO
};

struct TPointData {
    VARNOK_JA_RECORD(TPointData, false, (std::string, UserId), (std::string, UserName), (int64_t, Point),
                     (TDateTime, TimeStamp))
};

struct TPointHistoryItemData {
    VARNOK_JA_RECORD(TPointHistoryItemData, false, (int32_t, No), (TPointOpType, OpType), (int64_t, Point),
                     (int64_t, ReqPoint), (int64_t, DeltaPoint), (std::string, OpId), (std::string, OpName),
                     (std::string, OpDesc), (TDateTime, OpTime))
};

struct TPointHistoryItemsData {
    VARNOK_JA_RECORD(TPointHistoryItemsData, true, (TPointData, PointData),
                     (std::vector<TPointHistoryItemData>, Items))

    void AddItem(const TPointHistoryItemData& AData) { Items.push_back(AData); }
    void Clear() { *this = TPointHistoryItemsData{}; }
    size_t Count() const { return Items.size(); }
    void Update(const TPointData& APointData) { PointData = APointData; }
};

struct TPointHistoryReqData {
    VARNOK_JA_RECORD(TPointHistoryReqData, false, (std::string, UserId), (int32_t, Offset), (int32_t, Count))
};

struct TPointHistoryRespData {
    VARNOK_JA_RECORD(TPointHistoryRespData, false, (TPointHistoryReqData, Req),
                     (TPointHistoryItemsData, Items))
    VARNOK_JA_FROM_JO
};

struct TPointUseReqData {
    VARNOK_JA_RECORD(TPointUseReqData, false, (std::string, UserId), (TPointReqType, ReqType),
                     (int64_t, ReqPoint), (int64_t, TotalPoint))
    VARNOK_JA_FROM_JO
};

struct TPointUseRespData {
    VARNOK_JA_RECORD(TPointUseRespData, false, (TPointUseReqData, Req), (bool, ExecResult),
                     (std::string, ErrText))
    VARNOK_JA_FROM_JO
};

}  // namespace varnok
