/*
 * Carries requests to the Kyobo control from a waiting queue through a map of sent ones to a
 * single completion call. SendLoop moves a request from FIdleList to FActiveDics once
 * ProcessRequest returns an id, and a reply finds it again through TakeActive and runs it in
 * Finish. Time limits, a lost link and refused sends end a request through ProcessFailure instead.
 * Completions are foreign code that may add requests or otherwise call back into the manager, so a
 * request is taken out of both containers before its completion runs. Replies, expired waits and a
 * restored link each trigger another look at the queue.
 */
#include "broker/kyobo/RequestCustom.h"

#include <QMetaObject>
#include <algorithm>
#include <cmath>

#include "broker/OpenApiCoreTypes.h"
#include "broker/kyobo/CommAgent.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"

namespace varnok::kyobo {

// ---- TCustomRequest ----

TCustomRequest::TCustomRequest(TCustomRequestMan* ARequestMan, TCustomRequestResponseEvent AResponseEvent)
    : FOwner(ARequestMan), FResponseEvent(std::move(AResponseEvent)) {}

// The completion is moved out of the request before it is called, so a nested DoResponse from
// inside the callback finds nothing and cannot complete twice.
void TCustomRequest::DoResponse() {
    if (auto event = TakeResponseEvent()) event(*this);
}

// The fields and RespJO are filled first because the completion reads them. If the completion was
// already used or handed on, the failure is recorded here but nobody is called.
void TCustomRequest::ProcessFailure(const std::string& AErrorCode, const std::string& AMessage) {
    FIsFailed = true;
    FRespErrorCode = AErrorCode;
    FRespMessage = AMessage;
    FRespJO["Msg"] = AMessage;
    FRespJO["ErrorCode"] = AErrorCode;
    DoResponse();
}

void TCustomRequest::ProcessLostConnection() {
    ProcessFailure(kErrLostConnection, "접속이 끊어져 응답을 받지 못했습니다.");
}

void TCustomRequest::ProcessUnanswered() {
    ProcessFailure(kErrUnanswered, "응답을 받지 못했습니다.");
}

void TCustomRequest::ProcessNotSent() {
    ProcessFailure(kErrLostConnection, "접속이 끊어져 요청을 보내지 않았습니다.");
}

// ---- TCustomFIDRequest ----

void TCustomFIDRequest::AddQueryPart(const std::string& AFID, const std::string& AValue) {
    // A replaced value keeps its place in the list, which fixes the order in KeyString. With parts
    // A=1, B=2, setting A to 3 leaves A, B; removing A and then adding it again gives B, A.
    auto it = std::find_if(FKeyPartList.begin(), FKeyPartList.end(),
                           [&](const auto& p) { return p.first == AFID; });
    if (AValue.empty()) {
        if (it != FKeyPartList.end()) FKeyPartList.erase(it);
    } else if (it != FKeyPartList.end()) {
        it->second = AValue;
    } else {
        FKeyPartList.emplace_back(AFID, AValue);
    }
}

std::string TCustomFIDRequest::KeyString() const {
    std::string key;
    for (const auto& [fid, value] : FKeyPartList) key += CustomCommAgent().FidQueryKeyPart(fid, value);
    return key;
}

// The GID part is added when the key list has none, so a GID set through AddQueryPart wins and a
// repeated call does not add a second one. It goes straight into the list, bypassing the
// empty-value rule of AddQueryPart.
bool TCustomFIDRequest::ProcessRequest() {
    if (!IsValid()) return false;
    if (std::none_of(FKeyPartList.begin(), FKeyPartList.end(),
                     [](const auto& p) { return p.first == "GID"; }))
        FKeyPartList.emplace_back("GID", GID);
    const std::string key = KeyString();
    std::string query;
    const int built =
        GID == "1000" ? CustomCommAgent().FidSimpleQueryMake(query, key, FIDListArray)
                      : CustomCommAgent().FidArrayQueryMake(query, key, FIDListArray, "", 0, MaxRequestCount);
    // FReqId is left untouched here. For a new request it is still 0, so SendLoop reports the
    // failure with code "0".
    if (built <= 0) return false;
    FReqId = CustomCommAgent().CommFidData(query, static_cast<int>(query.size()), ScreenNo);
    return FReqId > 0;
}

void TCustomFIDRequest::ProcessResponse(const std::string&, const platform::kyobo::TFidRows&,
                                        const std::string&, const std::string&, const std::string&,
                                        const std::string&) {}

// Stops at the shorter of the two lists: a row of three values against two field numbers gives two
// keys, and a short row leaves its missing fields out of the object.
TJson TCustomFIDRequest::RowToJson(const std::vector<std::string>& ARow) const {
    TJson row = TJson::object();
    for (size_t j = 0; j < ARow.size() && j < FIDListArray.size(); ++j) row[FIDListArray[j]] = ARow[j];
    return row;
}

// ---- TCustomTRRequest ----

TCustomTRRequest::TCustomTRRequest(TCustomRequestMan* ARequestMan, std::string sTrCode,
                                   std::string sDestination, std::string sScreenNo,
                                   TCustomRequestResponseEvent AResponseEvent)
    : TCustomRequest(ARequestMan, std::move(AResponseEvent)),
      Destination(std::move(sDestination)),
      TRCode(std::move(sTrCode)),
      ScreenNo(std::move(sScreenNo)) {}

// Buffer and length are set together because both are passed to CommRqData. Call this before the
// SetInput methods: they write only inside the existing buffer and drop text when it is empty.
void TCustomTRRequest::NewInput(size_t ALength) {
    InputData.assign(ALength, '\0');
    InputDataLen = static_cast<int>(ALength);
}

void TCustomTRRequest::SetInputText(size_t AOffset, size_t AWidth, const std::string& AText) {
    if (AOffset >= InputData.size()) return;
    // Width counts bytes, and the buffer end limits it too. In a 10-byte record, "ABCD" at offset
    // 8 with width 5 writes min(5, 4, 2) = 2 bytes, "AB". Replacing n bytes by n bytes keeps the
    // record length, so later offsets stay valid.
    const size_t n = std::min({AWidth, AText.size(), InputData.size() - AOffset});
    InputData.replace(AOffset, n, AText, 0, n);
}

void TCustomTRRequest::SetInputPassword(size_t AOffset, const std::string& APassword) {
    // An empty password is not encrypted; the field keeps what it held, zero bytes after NewInput.
    if (APassword.empty()) return;
    SetInputText(AOffset, 32, CustomCommAgent().CommAgent().Encrypt(1, APassword));
}

// The result is stored even when it is 0 or below, since SendLoop turns it into the error code the
// caller sees.
bool TCustomTRRequest::ProcessRequest() {
    if (!IsValid()) return false;
    FReqId =
        CustomCommAgent().CommRqData(TRCode, InputData, InputDataLen, 0, 0, PrevNext, Destination, ScreenNo);
    return FReqId > 0;
}

void TCustomTRRequest::ProcessResponse(int, const std::string&, const std::string&, int, const std::string&,
                                       const std::string&, const std::string&, const std::string&) {}

// ---- TCustomOrderRequest ----

TCustomOrderRequest::TCustomOrderRequest(
    TCustomRequestMan* ARequestMan, std::string AAccNo, std::string AAccPwd, std::string AStockCode,
    int AOrderType, int AJangTimeGB, std::string ABidPriceCode, int ACondType, int AQty, int APrice,
    std::string AOrgOrderNo, TOrderTriggerType AOrderTriggerType, bool AIsCredit, std::string ACreditType,
    int ACreditOrderCode, std::string ACreditLoanDateText, TCustomRequestResponseEvent AResponseEvent)
    : TCustomRequest(ARequestMan, std::move(AResponseEvent)),
      Price(APrice),
      StockCode(std::move(AStockCode)),
      Qty(AQty),
      OrgOrderNo(std::move(AOrgOrderNo)),
      AccNo(std::move(AAccNo)),
      AccPwd(std::move(AAccPwd)),
      BidPriceCode(std::move(ABidPriceCode)),
      CondType(ACondType),
      JangTimeGb(AJangTimeGB),
      OrderType(AOrderType),
      OrderTriggerType(AOrderTriggerType),
      CreditType(std::move(ACreditType)),
      IsCredit(AIsCredit),
      CreditOrderCode(ACreditOrderCode),
      CreditLoanDateText(std::move(ACreditLoanDateText)) {}

bool TCustomOrderRequest::ProcessRequest() {
    if (!IsValid()) {
        MyDebug().DebugOutput("%s.Execute|IsValid=%d|주문처리가 비정상처리 되었습니다.", {ClassName(), 0},
                              true);
        return false;
    }
    FReqId = CustomCommAgent().CommAgent().SendOrder(
        "", AccNo, AccPwd, OrderType, StockCode, Qty, Price, JangTimeGb, BidPriceCode, CondType, OrgOrderNo,
        IsCredit ? 1 : 0, CreditType, CreditOrderCode, CreditLoanDateText);
    return FReqId > 0;
}

// Completes the request itself, so Finish finds no completion left and adds nothing. A reply
// without data therefore does not become kErrNoData here, and the code and message are read from
// the Resp fields, not from RespJO.
void TCustomOrderRequest::ProcessResponse(int, const std::string&, const std::string&, int,
                                          const std::string&, const std::string& sErrorCode,
                                          const std::string& sMessage, const std::string& sSplmMsg) {
    FRespErrorCode = sErrorCode;
    FRespMessage = sMessage;
    FRespSplMsg = sSplmMsg;
    DoResponse();
}

// The flag and the JSON entry must be set before ProcessFailure, because that call runs the
// completion, which has to tell an unknown outcome from a plain failure.
void TCustomOrderRequest::ProcessLostConnection() {
    FOutcomeUnknown = true;
    FRespJO["OutcomeUnknown"] = true;
    ProcessFailure(kErrLostConnection, "접속이 끊어져 주문 결과를 알 수 없습니다. 주문내역을 확인하십시오.");
}

void TCustomOrderRequest::ProcessUnanswered() {
    FOutcomeUnknown = true;
    FRespJO["OutcomeUnknown"] = true;
    ProcessFailure(kErrUnanswered, kOrderOutcomeUnknownMsg);
}

// Uses the same error code as ProcessLostConnection, so a caller cannot tell the two apart by
// code. NotSent and OutcomeUnknown make the difference: only an unknown outcome may already have
// reached the broker.
void TCustomOrderRequest::ProcessNotSent() {
    FNotSent = true;
    ProcessFailure(kErrLostConnection, kOrderNotSentMsg);
}

// ---- TCustomRequestMan ----

TCustomRequestMan::TCustomRequestMan() {
    // Only sets the interval. SendLoop starts the timer with the first sent request, and
    // CheckAnswerTimeLimit stops it when none is left.
    FAnswerTimer.setInterval(kAnswerCheckMs);
    QObject::connect(&FAnswerTimer, &QTimer::timeout, [this] {
        RunLogged("TCustomRequestMan.CheckAnswerTimeLimit", [this] { CheckAnswerTimeLimit(); });
    });
}

TCustomRequestMan::~TCustomRequestMan() {
    // The flag comes first so that SendLoop and CheckAnswerTimeLimit do nothing from here on.
    // Dropping FHandle discards send checks still queued on it and makes
    // PostMessageCheckSendRequest return at once, so no queued call reaches a dead manager.
    FIsDestroying = true;
    FAnswerTimer.stop();
    FHandle.reset();
    Clear();
}

// Nothing is sent inside this call, even with free slots: the caller returns first and the event
// loop runs the send. A null request is ignored.
void TCustomRequestMan::AddIdleList(std::unique_ptr<TCustomRequest> ARequest) {
    if (!ARequest) return;
    FIdleList.push_back(std::move(ARequest));
    PostMessageCheckSendRequest();
}

void TCustomRequestMan::PostMessageCheckSendRequest() {
    if (!FHandle) return;
    // Queued delivery keeps the send out of the caller's stack. Several checks may be queued at
    // once; a surplus one finds the queue empty or the slots full and does nothing.
    QMetaObject::invokeMethod(
        FHandle.get(), [this] { RunLogged("TCustomRequestMan.CheckSendRequest", [this] { SendLoop(); }); },
        Qt::QueuedConnection);
}

// Runs after each reply. A single waiting request is sent directly, while a longer queue goes
// through the event loop, so its sends do not run inside the reply's handling.
void TCustomRequestMan::CheckSendRequest() {
    if (FIdleList.size() == 1)
        SendLoop();
    else if (FIdleList.size() > 1)
        PostMessageCheckSendRequest();
}

bool TCustomRequestMan::IsLinkDown() {
    // The control may have its link back before the next poll looks: then the request goes out.
    if (!FLinkDown) return false;
    const auto* host = ContextExisting<TCustomCommAgent>();
    // Asking also clears the flag, so the answer can change between two turns of the same
    // SendLoop. Without an agent object the link stays down.
    if (host && host->IsCommAgentConnected()) FLinkDown = false;
    return FLinkDown;
}

// Counted afresh from the sent requests at every call, so there is no separate count to keep in
// step when requests end.
TQueryLine TCustomRequestMan::QueryLine() const {
    const TDateTime now = Now();
    TQueryLine line;
    for (const auto& [id, request] : FActiveDics) line.Count(IsOrder(*request), request->SentTime(), now);
    return line;
}

bool TCustomRequestMan::IsOrder(const TCustomRequest& ARequest) {
    // The cast also accepts classes derived from TCustomOrderRequest, so they get the same
    // priority and are reported last on a lost link.
    return dynamic_cast<const TCustomOrderRequest*>(&ARequest) != nullptr;
}

// Both limits are tested again on every turn, because a failure's completion may change the queue
// or the sent map. With 19 of 20 slots taken and Q1, O1, O2 waiting, O1 is sent, the slots are
// full, and Q1 and O2 stay.
void TCustomRequestMan::SendLoop() {
    while (!FIsDestroying && static_cast<int>(FActiveDics.size()) < FMaxConcurrentRequestCount &&
           !FIdleList.empty()) {
        // An order the user pressed takes the next free slot ahead of the queries the program asked
        // by itself; orders keep their arrival order, and so do queries. The control answers in the
        // order its requests came: the queries go one at a time (TQueryLine).
        auto next = std::find_if(FIdleList.begin(), FIdleList.end(),
                                 [](const auto& AWaiting) { return IsOrder(*AWaiting); });
        // Reached when no order waits. Leaving the loop here holds up queries alone, since an
        // order added later is found by the search above.
        if (next == FIdleList.end()) {
            // A reply, or the answer timer once the query is late, looks again.
            if (!QueryLine().Free()) break;
            next = FIdleList.begin();
        }
        // Taken out of the queue before any of its code runs: a completion that adds a request
        // changes the deque and would make the iterator invalid.
        std::unique_ptr<TCustomRequest> request = std::move(*next);
        FIdleList.erase(next);
        // While the link is down the loop does not stop but empties the queue, ending each request
        // as not sent without using a slot.
        if (IsLinkDown()) {
            // Sent on a dead link it would only fail, as a refusal of the control, after the drop's own
            // ends; an order that never left must say so.
            try {
                request->ProcessNotSent();
            } catch (...) {
                LogCaughtException(request->ClassName() + ".ProcessNotSent");
            }
            continue;
        }
        // Stays false when ProcessRequest throws, so an exception is reported to the caller like a
        // refused send.
        bool sent = false;
        try {
            sent = request->ProcessRequest();
        } catch (...) {
            LogCaughtException(request->ClassName() + ".ProcessRequest");
        }
        if (!sent) {
            // A request that did not go out still tells its caller.
            const int id = request->ReqId();
            // An invalid request gets kErrInvalid. Otherwise a result of 0 or below becomes the
            // code, such as -5 giving "-5", and a positive id, possible when ProcessRequest threw
            // after storing it, gives kErrFailed.
            if (!request->IsValid())
                request->ProcessFailure(kErrInvalid, "요청이 올바르지 않아 보내지 않았습니다.");
            else
                request->ProcessFailure(id <= 0 ? std::to_string(id) : kErrFailed,
                                        "요청을 보내지 못했습니다.");
            continue;
        }
        const int id = request->ReqId();
        // Overwriting the map entry would destroy the earlier request without calling its
        // completion, so it is taken out and failed first.
        if (auto old = TakeActive(id))
            old->ProcessFailure(kErrFailed, "같은 요청 번호의 요청으로 대체되었습니다.");
        // Must be set before the request enters the map. QueryLine and CheckAnswerTimeLimit read
        // it, and the initial 0 would make the request count as long overdue.
        request->SetSentTime(Now());
        FActiveDics[id] = std::move(request);
        if (!FAnswerTimer.isActive()) FAnswerTimer.start();
    }
}

// The slot is free as soon as this returns, and the caller owns the request. A second reply with
// the same id gets null and ends in DropLate.
std::unique_ptr<TCustomRequest> TCustomRequestMan::TakeActive(int AReqId) {
    auto it = FActiveDics.find(AReqId);
    if (it == FActiveDics.end()) return nullptr;
    std::unique_ptr<TCustomRequest> request = std::move(it->second);
    FActiveDics.erase(it);
    return request;
}

// Owns the request until it returns, which keeps the raw pointer captured by AHandle valid
// throughout the handling and the completion.
void TCustomRequestMan::Finish(std::unique_ptr<TCustomRequest> ARequest, bool ANoData,
                               const std::string& AReplyCode, const std::string& AReplyMessage,
                               const std::function<void()>& AHandle) {
    bool failed = false;
    try {
        AHandle();
    } catch (...) {
        failed = true;
        LogCaughtException(ARequest->ClassName() + ".ProcessResponse");
    }
    // False when the handler completed the request or handed its completion on. An exception
    // thrown after that point is logged but causes no second answer.
    if (ARequest->HasResponseEvent()) {
        try {
            if (failed || ANoData) {
                // The first text that is not empty wins: the request's own code, then the reply's,
                // then the layer's. An empty reply without any code gives kErrNoData; a handler
                // that threw gives kErrFailed, unless the reply brought a code.
                const std::string code = !ARequest->RespErrorCode().empty() ? ARequest->RespErrorCode()
                                         : !AReplyCode.empty()              ? AReplyCode
                                         : failed                           ? kErrFailed
                                                                            : kErrNoData;
                const std::string message = !ARequest->RespMessage().empty() ? ARequest->RespMessage()
                                            : !AReplyMessage.empty()         ? AReplyMessage
                                            : failed ? "응답을 처리하지 못했습니다."
                                                     : "응답에 자료가 없습니다.";
                ARequest->ProcessFailure(code, message);
            } else {
                // Fills in only missing keys, so values the handler wrote into RespJO stay as they
                // are.
                if (!ARequest->RespJO().contains("ErrorCode")) ARequest->RespJO()["ErrorCode"] = AReplyCode;
                if (!ARequest->RespJO().contains("Msg")) ARequest->RespJO()["Msg"] = AReplyMessage;
                ARequest->DoResponse();
            }
        } catch (...) {
            // Exceptions from a completion end here, so the reply methods still reach
            // CheckSendRequest and the queue keeps moving.
            LogCaughtException(ARequest->ClassName() + ".DoResponse");
        }
    }
}

void TCustomRequestMan::ProcessTRResponse(const void*, int nRqID, const std::string& sTrCode,
                                          const std::string& sData, int nDataLength,
                                          const std::string& sPreNext, const std::string& sErrorCode,
                                          const std::string& sMessage, const std::string& sSplmMsg) {
    if (std::unique_ptr<TCustomRequest> request = TakeActive(nRqID)) {
        TCustomRequest* r = request.get();
        Finish(std::move(request), nDataLength <= 0, sErrorCode, sMessage, [&] {
            // Orders are answered through this path as well as TR queries. A request of another
            // kind matches neither cast and is completed by Finish from the reply's code and
            // message.
            if (auto* tr = dynamic_cast<TCustomTRRequest*>(r))
                tr->ProcessResponse(nRqID, sTrCode, sData, nDataLength, sPreNext, sErrorCode, sMessage,
                                    sSplmMsg);
            else if (auto* order = dynamic_cast<TCustomOrderRequest*>(r))
                order->ProcessResponse(nRqID, sTrCode, sData, nDataLength, sPreNext, sErrorCode, sMessage,
                                       sSplmMsg);
        });
    } else {
        DropLate("TR", nRqID, sTrCode, "Length=" + std::to_string(nDataLength) + "|ErrorCode=" + sErrorCode);
    }
    CheckSendRequest();
}

void TCustomRequestMan::ProcessFIDResponse(const void*, int nRqID, const std::string& sTrCode,
                                           const platform::kyobo::TFidRows& pVarData,
                                           const std::string& sPreNext, const std::string& sPreNextString,
                                           const std::string& sErrorCode, const std::string& sMsg) {
    if (std::unique_ptr<TCustomRequest> request = TakeActive(nRqID)) {
        TCustomRequest* r = request.get();
        Finish(std::move(request), pVarData.empty(), sErrorCode, sMsg, [&] {
            if (auto* fid = dynamic_cast<TCustomFIDRequest*>(r))
                fid->ProcessResponse(sTrCode, pVarData, sPreNext, sPreNextString, sErrorCode, sMsg);
        });
    } else {
        DropLate("FID", nRqID, sTrCode,
                 "Rows=" + std::to_string(pVarData.size()) + "|ErrorCode=" + sErrorCode);
    }
    // Also runs after a dropped reply, which freed no slot; the check is then just one more look
    // at the queue.
    CheckSendRequest();
}

void TCustomRequestMan::DropLate(const char* AKind, int AReqId, const std::string& ATrCode,
                                 const std::string& ADetail) {
    // A reply after its request's time limit or lost link, or a second one: no request waits for it.
    std::string request;
    // The note is used up by the first late reply, so a further one with the same id is logged
    // with an empty class name.
    if (const auto it = FEndedUnanswered.find(AReqId); it != FEndedUnanswered.end()) {
        request = it->second;
        FEndedUnanswered.erase(it);
    }
    MyDebug().DebugOutput(
        "TCustomRequestMan.Process%sResponse|요청 없는 응답 버림|ReqId=%d|TrCode=%s|Request=%s|%s",
        {AKind, AReqId, ATrCode, request, ADetail}, false, true, "교보");
}

// Makes room before inserting: with 256 notes held, the smallest id goes and the new one brings
// the count back to 256. Ids of 0 or below are not kept.
void TCustomRequestMan::NoteEndedUnanswered(int AReqId, const TCustomRequest& ARequest) {
    if (AReqId <= 0) return;
    // The oldest go first: request ids grow as the control gives them out.
    while (FEndedUnanswered.size() >= kEndedUnansweredKept) FEndedUnanswered.erase(FEndedUnanswered.begin());
    FEndedUnanswered[AReqId] = ARequest.ClassName();
}

void TCustomRequestMan::FailOutstanding(const std::string& AMessage) {
    MyDebug().DebugOutput("TCustomRequestMan.FailOutstanding|%s|Count=%d",
                          {AMessage, static_cast<int>(FActiveDics.size())}, true);
    // Set before any completion runs, so a request that a completion adds in response is ended as
    // not sent at its turn instead of going out on the dead link.
    FLinkDown = true;
    // Sent ones in the order they went out, then the waiting ones; queries before orders, so that no
    // query's failure pushes an order's outcome off the user's message line.
    std::vector<std::pair<std::unique_ptr<TCustomRequest>, bool>> ends;
    for (auto& [id, request] : FActiveDics) {
        NoteEndedUnanswered(id, *request);
        ends.emplace_back(std::move(request), true);
    }
    for (auto& request : FIdleList) ends.emplace_back(std::move(request), false);
    // The moved-from entries are null pointers, which QueryLine and the time limit check would
    // dereference. Both containers must be empty before the completions below run, and requests
    // those add then wait in the fresh queue.
    FActiveDics.clear();
    FIdleList.clear();
    // The stable form keeps the order within each group. Sent Q1, O2 and waiting Q3, O4 end as Q1,
    // Q3, O2, O4.
    std::stable_partition(ends.begin(), ends.end(), [](const auto& AEnd) {
        return dynamic_cast<const TCustomOrderRequest*>(AEnd.first.get()) == nullptr;
    });
    for (auto& [request, sent] : ends) {
        // Each request has its own try block, so one completion that throws does not keep the
        // others from hearing of the lost link.
        try {
            if (sent)
                request->ProcessLostConnection();
            else
                request->ProcessNotSent();
        } catch (...) {
            LogCaughtException(request->ClassName() + (sent ? ".ProcessLostConnection" : ".ProcessNotSent"));
        }
    }
}

void TCustomRequestMan::LinkRestored() {
    FLinkDown = false;
    // Requests that arrived during the outage and have not had their turn yet are sent now instead
    // of being failed.
    if (!FIdleList.empty()) PostMessageCheckSendRequest();
}

void TCustomRequestMan::CheckAnswerTimeLimit() {
    if (FIsDestroying) return;
    const TDateTime now = Now();
    // Ids are collected first because ending a request runs its completion, which may change
    // FActiveDics and break an iteration over it.
    std::vector<int> late;
    for (const auto& [id, request] : FActiveDics)
        if (std::llround((now - request->SentTime()) * kMsPerDay) >= kAnswerTimeLimitMs) late.push_back(id);
    for (const int id : late) {
        std::unique_ptr<TCustomRequest> request = TakeActive(id);
        // The completion of an earlier late request may already have removed this one.
        if (!request) continue;
        NoteEndedUnanswered(id, *request);
        MyDebug().DebugOutput("TCustomRequestMan.CheckAnswerTimeLimit|응답없음|%s|ReqId=%d",
                              {request->ClassName(), id}, false, true, "교보");
        try {
            request->ProcessUnanswered();
        } catch (...) {
            LogCaughtException(request->ClassName() + ".ProcessUnanswered");
        }
    }
    // Tested after the completions, and SendLoop starts the timer again with the next request it
    // sends.
    if (FActiveDics.empty()) FAnswerTimer.stop();
    // The freed slots take what waits, and so does the line a late query held.
    if (!FIdleList.empty()) PostMessageCheckSendRequest();
}

// Indexes the waiting requests, not the sent ones. The manager keeps ownership, so the pointer
// must not be deleted or held after the request ends.
TCustomRequest* TCustomRequestMan::GetItems(int AIndex) const {
    if (AIndex < 0 || AIndex >= static_cast<int>(FIdleList.size())) return nullptr;
    return FIdleList[static_cast<size_t>(AIndex)].get();
}

// Looks among the sent requests only, since a waiting one has no entry by id yet.
TCustomRequest* TCustomRequestMan::GetItemsByReqId(int AReqId) const {
    auto it = FActiveDics.find(AReqId);
    return it == FActiveDics.end() ? nullptr : it->second.get();
}

void TCustomRequestMan::Clear() {
    std::deque<std::unique_ptr<TCustomRequest>> idle;
    std::map<int, std::unique_ptr<TCustomRequest>> active;
    // Swapping into locals empties the members first; the requests are destroyed when the function
    // returns, so a destructor that reaches back into the manager sees empty containers.
    idle.swap(FIdleList);
    active.swap(FActiveDics);
    FEndedUnanswered.clear();
    FAnswerTimer.stop();
}

// Sent orders that still lack an answer are not included, as they have left the queue.
int TCustomRequestMan::WaitingOrderCount() const {
    int n = 0;
    for (const auto& r : FIdleList)
        if (IsOrder(*r)) ++n;
    return n;
}

}  // namespace varnok::kyobo
