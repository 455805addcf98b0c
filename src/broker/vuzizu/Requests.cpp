#include "broker/vuzizu/Requests.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "broker/BrokerValues.h"
#include "broker/vuzizu/DSOIdMan.h"
#include "broker/vuzizu/VuzizuApi.h"
#include "broker/vuzizu/VuzizuLib.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"

namespace varnok::vuzizu {

namespace {

int64_t ElapsedMs(TDateTime AFrom, TDateTime ATo) {
    return std::llround((ATo - AFrom) * kMsPerDay);
}

// The order requests leaving together are answered in: queries first, so that no query's failure
// pushes an order's outcome off the user's message line; each kind oldest first.
bool EndsBefore(const TRequest& A, const TRequest& B) {
    if (A.IsOrder() != B.IsOrder()) return B.IsOrder();
    return A.Seq() < B.Seq();
}

}  // namespace

const char* TRequests::kOrderOutcomeUnknown =
    "주문에 대한 응답을 받지 못해 결과를 알 수 없습니다. 주문내역을 확인하십시오.";
const char* TRequests::kOrderNotSent = "연결이 끊어져 주문이 전송되지 않았습니다.";
const char* TRequests::kQueryUnanswered = "연결이 끊어져 조회 응답을 받지 못했습니다.";
const char* TRequests::kQueryNotSent = "연결이 끊어져 조회가 전송되지 않았습니다.";
const char* TRequests::kQueryStale = "조회 응답을 받지 못했습니다.";

// ---- TRequest ----

TRequest::TRequest() : FSeq(Requests().NewSeq()) {}

void TRequest::ProcessError(int AErrorCode, const std::string& AMsg) {
    FIsError = true;
    FErrorCode = AErrorCode;
    FErrorMsg = AMsg;
    DoRequestResponse();
}

void TRequest::DoRequestResponse() {
    if (FOnRequestResponse) FOnRequestResponse(*this);
}

int TRequest::GetOrderNoFromRespMsg(const std::string& AMsg) {
    const size_t colon = AMsg.rfind(':');
    if (colon == std::string::npos) return 0;
    return ReadOrderNo(std::string_view(AMsg).substr(colon + 1)).value_or(0);
}

bool TRequest::IsOrder() const {
    static const std::unordered_set<std::string> orders = {"100001", "100002", "100003",
                                                           "100004", "101001", "101002"};
    return orders.count(FDSOId) > 0;
}

bool TRequest::SameQuery(const TRequest& AOther) const {
    return !IsOrder() && !AOther.IsOrder() && FDSOId == AOther.FDSOId && FStockCode == AOther.FStockCode &&
           Inputs() == AOther.Inputs();
}

namespace {

// Reads one field through AGet and stores it in AJO under AKeyName, or the field's name.
template <class T, class G>
T StoreField(TJson* AJO, const std::string& AFieldName, const std::string& AKeyName, G AGet) {
    if (!AJO) return T{};
    const T v = AGet();
    (*AJO)[AKeyName.empty() ? AFieldName : AKeyName] = v;
    return v;
}

}  // namespace

std::string TRequest::UpdateJOString(TJson* AJO, const std::string& ADSOId, const std::string& ABlockName,
                                     const std::string& AFieldName, int AIndex, const std::string& AKeyName) {
    return StoreField<std::string>(AJO, AFieldName, AKeyName, [&] {
        return VuzizuLib().GetTRFieldStringEx2(ADSOId, ABlockName, AFieldName, AIndex);
    });
}

int32_t TRequest::UpdateJOInteger(TJson* AJO, const std::string& ADSOId, const std::string& ABlockName,
                                  const std::string& AFieldName, int AIndex, const std::string& AKeyName) {
    return StoreField<int32_t>(AJO, AFieldName, AKeyName, [&] {
        return VuzizuLib().GetTRFieldLongEx(ADSOId, ABlockName, AFieldName, AIndex);
    });
}

int64_t TRequest::UpdateJOInt64(TJson* AJO, const std::string& ADSOId, const std::string& ABlockName,
                                const std::string& AFieldName, int AIndex, const std::string& AKeyName) {
    return StoreField<int64_t>(AJO, AFieldName, AKeyName, [&] {
        return VuzizuLib().GetTRFieldLong64Ex(ADSOId, ABlockName, AFieldName, AIndex);
    });
}

float TRequest::UpdateJOFloat(TJson* AJO, const std::string& ADSOId, const std::string& ABlockName,
                              const std::string& AFieldName, int AIndex, const std::string& AKeyName) {
    return StoreField<float>(AJO, AFieldName, AKeyName, [&] {
        return VuzizuLib().GetTRFieldFloatEx(ADSOId, ABlockName, AFieldName, AIndex);
    });
}

double TRequest::UpdateJODouble(TJson* AJO, const std::string& ADSOId, const std::string& ABlockName,
                                const std::string& AFieldName, int AIndex, const std::string& AKeyName) {
    return StoreField<double>(AJO, AFieldName, AKeyName, [&] {
        return VuzizuLib().GetTRFieldDoubleEx(ADSOId, ABlockName, AFieldName, AIndex);
    });
}

void TRequest::LogJOTag(const TJson* AJO, bool AShowDebug, bool ALogToFile, const std::string& ATag) const {
    if (!AJO) return;
    MyDebug().DebugOutput("[%s]================> %s", {ClassName(), JsonToText(*AJO)}, AShowDebug, ALogToFile,
                          ATag);
}

std::string TRequest::LogJO(const TJson* AJO, const std::string& ATag, bool ACompact) const {
    (void)ATag;
    if (!AJO) return "";
    return ACompact ? JsonToText(*AJO) : JsonToPrettyText(*AJO);
}

// ---- TRequestList ----

TRequestList::TRequestList(TRequestListType AListType) : FListType(AListType) {}

int TRequestList::KeyOf(const TRequest& ARequest) const {
    return FListType == TRequestListType::rltWaiting ? ARequest.Seq() : ARequest.ReqId();
}

void TRequestList::Notify(TRequest& ARequest, TRequestListAction AAction) {
    if (OnMyNotify) OnMyNotify(*this, ARequest, AAction);
    auto& sub = FListArray[static_cast<size_t>(ARequest.ReqType()) % kReqTypeCount];
    if (AAction == TRequestListAction::Added) {
        sub.push_back(&ARequest);
        switch (FListType) {
            case TRequestListType::rltWaiting:
                ARequest.SetStatus(TReqStatus::rsWaiting);
                break;
            case TRequestListType::rltActive:
                ARequest.SetActiveTimeStamp(Now());
                ARequest.SetStatus(TReqStatus::rsActive);
                break;
            case TRequestListType::rltDone:
                ARequest.SetDoneTimeStamp(Now());
                ARequest.SetStatus(TReqStatus::rsDone);
                break;
        }
        FDic[KeyOf(ARequest)] = &ARequest;
    } else {
        auto it = FDic.find(KeyOf(ARequest));
        if (it != FDic.end() && it->second == &ARequest) FDic.erase(it);
        sub.erase(std::remove(sub.begin(), sub.end(), &ARequest), sub.end());
    }
}

void TRequestList::Insert(size_t AIndex, std::unique_ptr<TRequest> ARequest) {
    if (!ARequest) return;
    TRequest& r = *ARequest;
    FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(std::min(AIndex, FItems.size())),
                  std::move(ARequest));
    Notify(r, TRequestListAction::Added);
}

std::unique_ptr<TRequest> TRequestList::Extract(TRequest* ARequest) {
    if (!ARequest) return nullptr;
    auto it = std::find_if(FItems.begin(), FItems.end(), [&](const auto& p) { return p.get() == ARequest; });
    if (it == FItems.end()) return nullptr;
    std::unique_ptr<TRequest> out = std::move(*it);
    FItems.erase(it);
    Notify(*out, TRequestListAction::Removed);
    return out;
}

TRequest* TRequestList::Find(int AKey) const {
    auto it = FDic.find(AKey);
    return it == FDic.end() ? nullptr : it->second;
}

std::string TRequestList::GetDSOId(int AKey) const {
    const TRequest* r = Find(AKey);
    return r ? r->DSOId() : std::string();
}

std::string TRequestList::GetStockCode(int AKey) const {
    const TRequest* r = Find(AKey);
    return r ? r->StockCode() : std::string();
}

void TRequestList::ClearEx() {
    while (!FItems.empty()) Extract(FItems.back().get());
    FDic.clear();
    for (auto& sub : FListArray) sub.clear();
}

// ---- TRequests ----

TRequests& Requests() {
    return ContextOwned<TRequests>();
}

TRequests::TRequests() {
    FActiveList.OnMyNotify = [](TRequestList&, TRequest&, TRequestListAction) {};
    FRequestTimer.setInterval(500);
    QObject::connect(&FRequestTimer, &QTimer::timeout, &FHandle,
                     [this] { RunLogged("TRequests.RequestTimer", [this] { CheckProcessRequests(); }); });
    FRequestTimer.start();
    FStaleRequestTimer.setInterval(2000);
    QObject::connect(&FStaleRequestTimer, &QTimer::timeout, &FHandle, [this] {
        RunLogged("TRequests.StaleRequestTimer", [this] { CheckProcessStaleRequests(); });
    });
    FStaleRequestTimer.start();
}

TRequests::~TRequests() {
    FRequestTimer.stop();
    FStaleRequestTimer.stop();
}

void TRequests::Request(std::unique_ptr<TRequest> ARequest) {
    AddRequest(std::move(ARequest));
    CheckProcessRequests();
}

void TRequests::AddRequest(std::unique_ptr<TRequest> ARequest) {
    if (!ARequest) return;
    // The same query still waiting is asked once: the newer rides on it, keeps nothing of the line's
    // place and hears its answer, so that no caller waits for an answer that never comes. Orders all go
    // out.
    for (size_t i = FWaitingList.Count(); i-- > 0;) {
        TRequest* waiting = FWaitingList.Items(i);
        if (!waiting->SameQuery(*ARequest)) continue;
        waiting->AddRider(std::move(ARequest));
        return;
    }
    FWaitingList.Insert(0, std::move(ARequest));
    // The wake-up: a queued call on the main loop.
    QMetaObject::invokeMethod(
        &FHandle, [this] { RunLogged("TRequests.WakeUp", [this] { CheckProcessRequests(); }); },
        Qt::QueuedConnection);
}

bool TRequests::CanRequest(TReqType AReqType) const {
    (void)AReqType;
    // The library refuses by its own request count when it must; that refusal keeps the request.
    return true;
}

TQueryLine TRequests::QueryLine() const {
    const TDateTime now = Now();
    TQueryLine line;
    for (size_t i = 0; i < FActiveList.Count(); ++i)
        line.Count(FActiveList.Items(i)->IsOrder(), FActiveList.Items(i)->ActiveTimeStamp(), now);
    return line;
}

void TRequests::CheckProcessRequests() {
    if (FProcessing) return;
    FProcessing = true;
    // Orders the user pressed go before the queries the program asked by itself, so that a query
    // never uses up the library's request count ahead of an order; each line oldest first (the oldest
    // is the last entry). Taken by sequence number: a refusal's callback may change the list.
    std::vector<int> turns;
    for (const bool orders : {true, false})
        for (size_t i = FWaitingList.Count(); i-- > 0;)
            if (FWaitingList.Items(i)->IsOrder() == orders) turns.push_back(FWaitingList.Items(i)->Seq());
    // The library answers in the order its requests came: the queries go one at a time (TQueryLine),
    // orders at once.
    TQueryLine line = QueryLine();
    for (const int seq : turns) {
        TRequest* r = FWaitingList.Find(seq);
        if (!r || !CanRequest(r->ReqType())) continue;
        const bool order = r->IsOrder();
        if (!order && !line.Free()) break;
        if (TrySendRequest(r)) {
            FLastRequestTime = Now();
            if (!order) line.Took();
        }
        if (!VuzizuLib().IsLoggedin()) break;
    }
    FProcessing = false;
}

bool TRequests::TrySendRequest(TRequest* ARequest) {
    TVuzizuLib& lib = VuzizuLib();
    if (!lib.IsLoggedin()) return false;
    if (ARequest->IsOrder() && !lib.IsHtsConnected()) {
        // The library said its socket closed: an order sent now may vanish, or reach the exchange
        // unanswered. It goes back unsent until the connection is back; queries wait for it.
        std::unique_ptr<TRequest> gone = FWaitingList.Extract(ARequest);
        MyDebug().DebugOutput("주문 미전송|연결 끊김|DSOId=%s|StockCode=%s|Seq=%d",
                              {gone->DSOId(), gone->StockCode(), gone->Seq()}, false, true, "주문");
        FailRequestLater(std::move(gone), kReqErrUnanswered, kOrderNotSent, TOrderOutcome::ooNotSent);
        return false;
    }
    ARequest->PrepareRequest();
    TSendErrType errType = TSendErrType::setUnknown;
    if (lib.SendRequest(ARequest, ARequest->NextReqId(), errType)) {
        ActivateRequest(ARequest);
        return true;
    }
    if (errType == TSendErrType::setLimit) return false;
    std::unique_ptr<TRequest> gone = FWaitingList.Extract(ARequest);
    MyDebug().DebugOutput(
        "전송 실패|ReqType=%d|DSOId=%s|StockCode=%s|StockName=%s|ReqId=%d|Seq=%d",
        {static_cast<int>(gone->ReqType()), gone->DSOId(), gone->StockCode(), "", gone->ReqId(), gone->Seq()},
        true, true, "부지주_DSO_FAIL");
    const int code = VuzizuApi().GetLastError();
    const std::string text = lib.LastErrMsg();
    const char* notSent = gone->IsOrder() ? kOrderNotSent : kQueryNotSent;
    // Refused with the library's reason, or without one: not sent either way, but only a reason tells
    // the user why.
    FailRequest(std::move(gone), code, text.empty() ? notSent : text,
                text.empty() ? TOrderOutcome::ooNotSent : TOrderOutcome::ooRefused);
    return false;
}

void TRequests::ActivateRequest(TRequest* ARequest) {
    std::unique_ptr<TRequest> r = FWaitingList.Extract(ARequest);
    if (r) FActiveList.Add(std::move(r));
}

void TRequests::FailRequest(std::unique_ptr<TRequest> ARequest, int ACode, const std::string& AMsg,
                            TOrderOutcome AOutcome) {
    if (!ARequest) return;
    std::vector<std::unique_ptr<TRequest>> riders = ARequest->TakeRiders();
    ARequest->SetFailOutcome(AOutcome);
    RunLogged("TRequests.FailRequest", [&] { ARequest->ProcessError(ACode, AMsg); });
    for (auto& rider : riders) FailRequest(std::move(rider), ACode, AMsg, AOutcome);
}

void TRequests::FailRequestLater(std::unique_ptr<TRequest> ARequest, int ACode, const std::string& AMsg,
                                 TOrderOutcome AOutcome) {
    if (!ARequest) return;
    auto held = std::make_shared<std::unique_ptr<TRequest>>(std::move(ARequest));
    QMetaObject::invokeMethod(
        &FHandle, [held, ACode, AMsg, AOutcome] { FailRequest(std::move(*held), ACode, AMsg, AOutcome); },
        Qt::QueuedConnection);
}

void TRequests::NoteEndedUnanswered(const TRequest& ARequest) {
    if (ARequest.ReqId() <= 0) return;
    // The oldest go first: request ids grow as the library gives them out.
    while (FEndedUnanswered.size() >= kEndedUnansweredKept) FEndedUnanswered.erase(FEndedUnanswered.begin());
    FEndedUnanswered[ARequest.ReqId()] = {ARequest.DSOId(), ARequest.StockCode(), ARequest.Seq()};
}

void TRequests::DropLate(int AReqId, const char* AWhat, const std::string& ADetail) {
    TEndedUnanswered ended;
    if (const auto it = FEndedUnanswered.find(AReqId); it != FEndedUnanswered.end()) {
        ended = it->second;
        FEndedUnanswered.erase(it);
    }
    MyDebug().DebugOutput(
        "요청 없는 %s 버림|ReqId=%d|Seq=%d|DSOId=%s|DSODesc=%s|StockCode=%s|%s",
        {AWhat, AReqId, ended.Seq, ended.DSOId,
         ended.DSOId.empty() ? std::string() : DSOIdMan().Desc(ended.DSOId), ended.StockCode, ADetail},
        false, true, "부지주_DSO_FAIL");
    if (VuzizuApi().IsLibLoaded()) VuzizuApi().ReleaseData(AReqId);
}

void TRequests::ProcessResponse(int AReqId) {
    TRequest* found = FActiveList.Find(AReqId);
    if (!found) {
        // After its request was given up (its time limit, a lost link) or a second time: nobody reads it,
        // and the library holds its data until it is released.
        DropLate(AReqId, "응답", "");
        return;
    }
    // Out of the active list first: the callback may queue new requests or clear the queue.
    std::unique_ptr<TRequest> r = FActiveList.Extract(found);
    RunLogged("TRequests.ProcessResponse", [&] { r->ProcessResponse(); });
    // The same query asked again while it waited reads the same answer, before it is released.
    for (auto& rider : r->TakeRiders())
        if (VuzizuApi().IsLibLoaded())
            RunLogged("TRequests.ProcessResponse", [&] { rider->ProcessResponse(); });
    // A callback that unloaded the library leaves nothing to release (and must not load it again).
    if (VuzizuApi().IsLibLoaded()) VuzizuApi().ReleaseData(AReqId);
    // The next query goes now, not at the timer's next tick.
    CheckProcessRequests();
}

void TRequests::ProcessError(int AReqId, int AErrorType, const std::string& AMsg) {
    TRequest* found = FActiveList.Find(AReqId);
    if (!found) {
        DropLate(AReqId, "오류", "ErrorType=" + std::to_string(AErrorType) + "|Msg=" + AMsg);
        return;
    }
    if (AMsg.find("정규매매장이 종료되었습니다") != std::string::npos)
        VuzizuLib().SetMarketStatus(TMarketStatus::msClosed);
    std::unique_ptr<TRequest> r = FActiveList.Extract(found);
    std::vector<std::unique_ptr<TRequest>> riders = r->TakeRiders();
    RunLogged("TRequests.ProcessError", [&] { r->ProcessError(AErrorType, AMsg); });
    for (auto& rider : riders)
        RunLogged("TRequests.ProcessError", [&] { rider->ProcessError(AErrorType, AMsg); });
    CheckProcessRequests();
}

void TRequests::CheckProcessStaleRequests() {
    const int total = static_cast<int>(FActiveList.Count());
    TJson stale = TJson::array();
    std::vector<std::unique_ptr<TRequest>> gone;
    int count = 0;
    const TDateTime now = Now();
    for (size_t i = FActiveList.Count(); i-- > 0;) {
        TRequest* r = FActiveList.Items(i);
        if (ElapsedMs(r->ActiveTimeStamp(), now) < FStaleInterval) continue;
        stale.push_back({{"seq", r->Seq()},
                         {"reqid", r->ReqId()},
                         {"reqtype", static_cast<int>(r->ReqType())},
                         {"dsoid", r->DSOId()},
                         {"dsoid_desc", DSOIdMan().Desc(r->DSOId())},
                         {"stockcode", r->StockCode()}});
        ++count;
        NoteEndedUnanswered(*r);
        gone.push_back(FActiveList.Extract(r));
    }
    const bool report =
        count > 0 || ElapsedMs(FLastStaleTimeStamp, now) >= std::llround(FStaleInterval * 1.5);
    if (report) {
        FIsStaled = count > 0;
        FLastStaleTimeStamp = now;
        DoStaleRequests(FIsStaled);
        if (count > 0)
            MyDebug().DebugOutput("지연된 요청|StaleCount=%d|Total=%d|%s", {count, total, JsonToText(stale)},
                                  true, true, "부지주_지연");
    }
    FLastStaleCount = count;
    // Whoever asked hears back once; a reply that comes late answers nobody. An order that never got
    // its answer may still have reached the exchange: it says so.
    std::sort(gone.begin(), gone.end(), [](const auto& A, const auto& B) { return EndsBefore(*A, *B); });
    for (auto& r : gone) {
        const bool order = r->IsOrder();
        FailRequest(std::move(r), kReqErrUnanswered, order ? kOrderOutcomeUnknown : kQueryStale,
                    TOrderOutcome::ooUnknown);
    }
}

void TRequests::FailRequests() {
    EndRequests(true);
}

void TRequests::Clear() {
    // The session goes with its library, whose request ids the next one gives out again.
    FEndedUnanswered.clear();
    EndRequests(false);
}

void TRequests::EndRequests(bool AQueriesToo) {
    struct TEnd {
        std::unique_ptr<TRequest> Request;
        bool Sent;
    };
    std::vector<TEnd> ends;
    for (TRequestList* list : {&FWaitingList, &FActiveList})
        for (size_t i = list->Count(); i-- > 0;)
            if (AQueriesToo || list->Items(i)->IsOrder()) {
                if (list == &FActiveList) NoteEndedUnanswered(*list->Items(i));
                ends.push_back({list->Extract(list->Items(i)), list == &FActiveList});
            }
    FWaitingList.ClearEx();
    FActiveList.ClearEx();
    FDoneList.ClearEx();
    ClearStaleRequests();
    // A callback may queue again: nothing of the old queue is left to answer.
    std::sort(ends.begin(), ends.end(),
              [](const TEnd& A, const TEnd& B) { return EndsBefore(*A.Request, *B.Request); });
    for (TEnd& e : ends) {
        const bool order = e.Request->IsOrder();
        const char* text = e.Sent ? (order ? kOrderOutcomeUnknown : kQueryUnanswered)
                                  : (order ? kOrderNotSent : kQueryNotSent);
        FailRequest(std::move(e.Request), kReqErrUnanswered, text,
                    e.Sent ? TOrderOutcome::ooUnknown : TOrderOutcome::ooNotSent);
    }
}

void TRequests::ClearStaleRequests() {
    FLastStaleTimeStamp = 0;
    FLastStaleCount = 0;
    FIsStaled = false;
}

void TRequests::UpdateStaledState() {
    FLastStaleTimeStamp = Now();
    DoStaleRequests(FIsStaled);
}

void TRequests::RemoveRequest(TRequest* ARequest) {
    if (!ARequest) return;
    if (!FWaitingList.Extract(ARequest)) FActiveList.Remove(ARequest);
}

void TRequests::DoStaleRequests(bool AIsStaled) {
    if (OnStaleRequests) OnStaleRequests(AIsStaled);
}

}  // namespace varnok::vuzizu
