#pragma once
// The queue of the broker library's DSO requests: requests wait until the session is logged in, leave
// orders first and each kind oldest first, stay active until the library answers or reports an error, and are
// dropped when they stay unanswered too long. The library answers in the order its requests came, so the
// program's own queries go to it one at a time and an order goes at once: it never waits behind a round. A
// query asked again while the same one waits rides on it and hears its answer. Orders are never merged,
// and an order that leaves the queue without an answer calls back once with an error so that the screen
// never waits for it; so does every request that a lost link leaves waiting or unanswered. Main thread
// only.

#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "broker/OpenApiCoreTypes.h"
#include "broker/OpenApiEnums.h"
#include "broker/QueryLine.h"
#include "foundation/Core.h"
#include "foundation/JsonRW.h"

namespace varnok::vuzizu {

enum class TReqType : uint8_t { rtOrder, rtSise, rtAccount, rtChart, rtTodayPick, rtIndex, rtEtc };
constexpr int kReqTypeCount = 7;
enum class TReqStatus : uint8_t { rsNone, rsWaiting, rsActive, rsDone };
enum class TRequestListType : uint8_t { rltWaiting, rltActive, rltDone };
enum class TSendErrType : uint8_t { setUnknown, setLimit };

// The error code a request carries when it left the queue without the library's answer.
constexpr int kReqErrUnanswered = -1;
// The library's error kinds: no answer in time, and a failed request.
constexpr int kReqErrTimeout = 104;
constexpr int kReqErrFailed = 201;

class TRequest;
enum class TOrderReqType : uint8_t;
enum class TStockMarketType : uint8_t;
// Called once when the request is answered or has failed, before it is freed; keep nothing of it.
using TRequestResponseEvent = std::function<void(TRequest& ARequest)>;
using TStaleRequestEvent = std::function<void(bool AIsStaled)>;

class TRequest {
  public:
    TRequest();
    virtual ~TRequest() = default;
    TRequest(const TRequest&) = delete;
    TRequest& operator=(const TRequest&) = delete;

    // Sets the DSO's input fields in the library.
    virtual void PrepareRequest() = 0;
    // Reads the answer into the response and calls the callback.
    virtual void ProcessResponse() = 0;
    // Records the error and calls the callback.
    virtual void ProcessError(int AErrorCode, const std::string& AMsg);

    void DoRequestResponse();
    // The order number after the last ":" of the library's reply text; 0 when there is none or it is
    // not one (not digits, not above zero).
    static int GetOrderNoFromRespMsg(const std::string& AMsg);
    // An order: the queue never supersedes it, and never lets it go without a callback.
    bool IsOrder() const;
    // A newer request of the same DSO id for the same stock with the same inputs (the account and its
    // password among them), asked while this one waits: it goes no more to the library and rides on this
    // one.
    bool SameQuery(const TRequest& AOther) const;
    // What the request hands the library: by default its request JSON.
    virtual TJson Inputs() const { return FReqJO; }
    // A rider hears this request's answer (or error) through its own request, read from the same answer.
    void AddRider(std::unique_ptr<TRequest> ARider) { FRiders.push_back(std::move(ARider)); }
    std::vector<std::unique_ptr<TRequest>> TakeRiders() { return std::exchange(FRiders, {}); }

    // Field readers: read a field of the answer through the session and store it in AJO under
    // AKeyName (the field's name when empty); nothing for a null AJO.
    std::string UpdateJOString(TJson* AJO, const std::string& ADSOId, const std::string& ABlockName,
                               const std::string& AFieldName, int AIndex, const std::string& AKeyName = "");
    int32_t UpdateJOInteger(TJson* AJO, const std::string& ADSOId, const std::string& ABlockName,
                            const std::string& AFieldName, int AIndex, const std::string& AKeyName = "");
    int64_t UpdateJOInt64(TJson* AJO, const std::string& ADSOId, const std::string& ABlockName,
                          const std::string& AFieldName, int AIndex, const std::string& AKeyName = "");
    float UpdateJOFloat(TJson* AJO, const std::string& ADSOId, const std::string& ABlockName,
                        const std::string& AFieldName, int AIndex, const std::string& AKeyName = "");
    double UpdateJODouble(TJson* AJO, const std::string& ADSOId, const std::string& ABlockName,
                          const std::string& AFieldName, int AIndex, const std::string& AKeyName = "");
    void UpdateReqJO(const std::string& AName, const std::string& AValue) { FReqJO[AName] = AValue; }
    void UpdateReqJO(const std::string& AName, int64_t AValue) { FReqJO[AName] = AValue; }
    static void UpdateJO(TJson* AJO, const std::string& AName, const TJson& AValue) {
        if (AJO) (*AJO)[AName] = AValue;
    }
    void ClearReqJO() { FReqJO = TJson::object(); }
    void LogJOTag(const TJson* AJO, bool AShowDebug, bool ALogToFile, const std::string& ATag) const;
    std::string LogJO(const TJson* AJO, const std::string& ATag, bool ACompact) const;
    std::string LogRespJO(const std::string& ATag, bool ACompact) const {
        return LogJO(&FRespJO, ATag, ACompact);
    }
    // The class name in log lines.
    virtual std::string ClassName() const { return "TRequest"; }

    int ReqId() const { return FReqId; }
    void SetReqId(int A) { FReqId = A; }
    const TJson& JO() const { return FReqJO; }
    const TJson& RespJO() const { return FRespJO; }
    const std::string& StockCode() const { return FStockCode; }
    void SetStockCode(const std::string& A) { FStockCode = A; }
    const std::string& DSOId() const { return FDSOId; }
    void SetDSOId(const std::string& A) { FDSOId = A; }
    TReqType ReqType() const { return FReqType; }
    void SetReqType(TReqType A) { FReqType = A; }
    int Seq() const { return FSeq; }
    TDateTime ActiveTimeStamp() const { return FActiveTimeStamp; }
    void SetActiveTimeStamp(TDateTime A) { FActiveTimeStamp = A; }
    TDateTime DoneTimeStamp() const { return FDoneTimeStamp; }
    void SetDoneTimeStamp(TDateTime A) { FDoneTimeStamp = A; }
    TReqStatus Status() const { return FStatus; }
    void SetStatus(TReqStatus A) { FStatus = A; }
    int NextReqId() const { return FNextReqId; }
    void SetNextReqId(int A) { FNextReqId = A; }
    bool IsReqDone() const { return FIsReqDone; }
    void SetIsReqDone(bool A) { FIsReqDone = A; }
    int ReqCount() const { return FReqCount; }
    bool IsError() const { return FIsError; }
    int ErrorCode() const { return FErrorCode; }
    const std::string& ErrorMsg() const { return FErrorMsg; }
    // For a request that ended without the library's answer: whether it never left the queue
    // (ooNotSent), was sent and not answered (ooUnknown), or the library refused to send an order
    // (ooRefused). None for an answered request.
    std::optional<TOrderOutcome> FailOutcome() const { return FFailOutcome; }
    void SetFailOutcome(TOrderOutcome A) { FFailOutcome = A; }
    const TRequestResponseEvent& OnRequestResponse() const { return FOnRequestResponse; }
    void SetOnRequestResponse(TRequestResponseEvent A) { FOnRequestResponse = std::move(A); }

  protected:
    int FReqId = 0;
    TJson FReqJO = TJson::object();
    TJson FRespJO = TJson::object();
    std::string FStockCode;
    std::string FDSOId;
    TReqType FReqType = TReqType::rtOrder;
    int FSeq = 0;
    TDateTime FActiveTimeStamp = 0, FDoneTimeStamp = 0;
    TReqStatus FStatus = TReqStatus::rsNone;
    int FNextReqId = -1;
    TRequestResponseEvent FOnRequestResponse;
    bool FIsReqDone = false;
    int FReqCount = 0;
    bool FIsError = false;
    std::string FErrorMsg;
    int FErrorCode = 0;
    std::optional<TOrderOutcome> FFailOutcome;
    std::vector<std::unique_ptr<TRequest>> FRiders;
};

enum class TRequestListAction : uint8_t { Added, Removed };

// An ordered list of requests that owns them, with one sublist per kind and an index by key (the
// sequence number while waiting, the request id once sent).
class TRequestList {
  public:
    using TNotify =
        std::function<void(TRequestList& ASender, TRequest& ARequest, TRequestListAction AAction)>;

    explicit TRequestList(TRequestListType AListType);
    ~TRequestList() { ClearEx(); }
    TRequestList(const TRequestList&) = delete;
    TRequestList& operator=(const TRequestList&) = delete;

    TRequestListType ListType() const { return FListType; }
    size_t Count() const { return FItems.size(); }
    TRequest* Items(size_t AIndex) const { return FItems[AIndex].get(); }
    void Add(std::unique_ptr<TRequest> ARequest) { Insert(FItems.size(), std::move(ARequest)); }
    void Insert(size_t AIndex, std::unique_ptr<TRequest> ARequest);
    // Takes a request out and hands it over; null when it is not in the list.
    std::unique_ptr<TRequest> Extract(TRequest* ARequest);
    // Takes a request out and frees it.
    void Remove(TRequest* ARequest) { Extract(ARequest); }
    TRequest* Find(int AKey) const;
    std::string GetDSOId(int AKey) const;
    std::string GetStockCode(int AKey) const;
    const std::vector<TRequest*>& ReqList(TReqType AReqType) const {
        return FListArray[static_cast<size_t>(AReqType) % kReqTypeCount];
    }
    void ClearEx();
    TNotify OnMyNotify;

  private:
    int KeyOf(const TRequest& ARequest) const;
    void Notify(TRequest& ARequest, TRequestListAction AAction);

    std::vector<std::unique_ptr<TRequest>> FItems;
    std::vector<TRequest*> FListArray[kReqTypeCount];
    std::unordered_map<int, TRequest*> FDic;
    TRequestListType FListType;
};

class TRequests {
  public:
    TRequests();
    ~TRequests();
    TRequests(const TRequests&) = delete;
    TRequests& operator=(const TRequests&) = delete;

    int NewSeq() { return ++FSeq; }
    // Hands a request over to the queue and tries to send.
    void Request(std::unique_ptr<TRequest> ARequest);
    // The library's answer and error messages for a request id.
    void ProcessResponse(int AReqId);
    void ProcessError(int AReqId, int AErrorType, const std::string& AMsg);
    void CheckProcessRequests();
    void CheckProcessStaleRequests();
    // The link to the broker's server is lost: every waiting and sent request calls back once with an
    // error, queries before orders, and the queue is empty.
    void FailRequests();
    // Drops every request for a session that goes (orders call back with an error first).
    void Clear();
    void ClearStaleRequests();
    void UpdateStaledState();
    void RemoveFromWaitingList(TRequest* ARequest) { FWaitingList.Remove(ARequest); }
    void RemoveFromActiveList(TRequest* ARequest) { FActiveList.Remove(ARequest); }
    void RemoveRequest(TRequest* ARequest);
    void DoStaleRequests(bool AIsStaled);

    // ---- operations: each builds its request, queues it and tries to send ----
    void RequestOrder(const std::string& AAccId, const std::string& AAccPwd, const std::string& AStockCode,
                      const std::string& AMemeGubun, TOrderReqType AOrderReqType, int APrice, int AQty,
                      TMoneyType AMoneyType, const std::string& ALoanDateText,
                      TRequestResponseEvent AResponseEvent);
    void RequestModifyOrder(const std::string& AAccId, const std::string& AAccPwd,
                            const std::string& AStockCode, const std::string& AMemeGubun, int AOrgOrderNo,
                            int AOrderPrice, int AOrderQty, TRequestResponseEvent AResponseEvent);
    void RequestCancelOrder(const std::string& AAccId, const std::string& AAccPwd,
                            const std::string& AStockCode, int AOrgOrderNo,
                            TRequestResponseEvent AResponseEvent);
    void Request215001(const std::string& AAcnt_aid, const std::string& APasswd, bool AIsCredit,
                       const std::string& AJong_code, TRequestResponseEvent AResponseEvent);
    void Request202021(const std::string& AAccId, const std::string& AAccPwd, bool AIncludeFree,
                       TRequestResponseEvent AResponseEvent);
    void Request201001(const std::string& AAccId, const std::string& AAccPwd, const std::string& AItemCode,
                       int AOrderNo, TRequestResponseEvent AResponseEvent);
    void Request201001(const std::string& AAccId, const std::string& AAccPwd, const TJson* AReqJO,
                       TRequestResponseEvent AResponseEvent);
    void Request210016(const std::string& AAccId, const std::string& AAccPwd, uint8_t AOrderGubun,
                       uint8_t ASearchGubun, const std::string& AStockCode, TDateTime AQDate,
                       int ATargetOrderNo, const TJson* AReqJO, TRequestResponseEvent AResponseEvent);
    void Request210016(const std::string& AAccId, const std::string& AAccPwd, TDateTime AQDate,
                       const TJson* AReqJO, TRequestResponseEvent AResponseEvent);
    void Request210016(const std::string& AAccId, const std::string& AAccPwd, const TJson* AReqJO,
                       TRequestResponseEvent AResponseEvent);
    void Request210006(const std::string& AAccId, const std::string& AAccPwd,
                       TRequestResponseEvent AResponseEvent);
    void Request201007(const std::string& AAccId, TDateTime ADestDate, const std::string& AQryTp,
                       const std::string& AStockCode, TRequestResponseEvent AResponseEvent);
    void Request205020(const std::string& AAccId, const std::string& AAccPwd, TDateTime AStartDate,
                       TDateTime AEndDate, TRequestResponseEvent AResponseEvent);
    void Request300001(const std::string& AStockCode, const std::string& AOutFlag, const std::string& ATSFlag,
                       TRequestResponseEvent AResponseEvent);
    void Request300002(const std::string& AStockCode, const std::string& AOutFlag, const std::string& ATSFlag,
                       TRequestResponseEvent AResponseEvent);
    void Request300008(const std::string& AStockCode, bool AIsFirstCall,
                       TRequestResponseEvent AResponseEvent);
    void Request309002(const std::string& AJongcodelist, TRequestResponseEvent AResponseEvent);
    void Request301004(const std::string& AStockCode, TDateTime ADate, int AReadCount,
                       TRequestResponseEvent AResponseEvent);
    void Request313001(const std::string& AStockCode, TRequestResponseEvent AResponseEvent);
    void Request401001(const std::string& AStockCode, TDateTime AEndDate, int AReadCount,
                       TRequestResponseEvent AResponseEvent);
    void Request306107(TRequestResponseEvent AResponseEvent);
    void Request311003(TRequestResponseEvent AResponseEvent);
    void Request701001();
    void Request325001(TStockMarketType AStockMarketType, TRequestResponseEvent AResponseEvent);
    void Request308005(int ASignalType, const std::string& AStockCode, TRequestResponseEvent AResponseEvent);
    void Request336200(int ATradeLogicIndex, int ASignalVolume, const TJson& AReqJO,
                       TRequestResponseEvent AResponseEvent);
    void Request336203(int ATradeLogicIndex, int ASignalVolume, const TJson& AReqJO,
                       TRequestResponseEvent AResponseEvent);

    TRequestList& WaitingList() { return FWaitingList; }
    TRequestList& ActiveList() { return FActiveList; }
    TRequestList& DoneList() { return FDoneList; }
    // Milliseconds, the name notwithstanding.
    int StaleIntervalSec() const { return FStaleInterval; }
    void SetStaleIntervalSec(int AValue) { FStaleInterval = AValue; }
    bool IsStaled() const { return FIsStaled; }
    int LastStaleCount() const { return FLastStaleCount; }
    TDateTime LastRequestTime() const { return FLastRequestTime; }
    TStaleRequestEvent OnStaleRequests;

    // Texts of an order, and of a query, that left the queue without an answer.
    static const char* kOrderOutcomeUnknown;
    static const char* kOrderNotSent;
    static const char* kQueryUnanswered;
    static const char* kQueryNotSent;
    // A query that waited past the stale interval for its answer.
    static const char* kQueryStale;

    // How many of the requests that ended without their answer the queue remembers, so that a late answer
    // is told with what it answers.
    static constexpr size_t kEndedUnansweredKept = 256;

  private:
    // A request that ended without the library's answer, as a late answer names it.
    struct TEndedUnanswered {
        std::string DSOId;
        std::string StockCode;
        int Seq = 0;
    };
    void AddRequest(std::unique_ptr<TRequest> ARequest);
    // A sent request leaves without its answer: an answer that still comes is told with it.
    void NoteEndedUnanswered(const TRequest& ARequest);
    // An answer or an error no request waits for any more: one line, and the library gets back what it
    // lent for it.
    void DropLate(int AReqId, const char* AWhat, const std::string& ADetail);
    bool CanRequest(TReqType AReqType) const;
    // The line of the program's own queries, with the requests sent and not answered yet.
    TQueryLine QueryLine() const;
    bool TrySendRequest(TRequest* ARequest);
    void ActivateRequest(TRequest* ARequest);
    // Ends what waits and what was sent: every request with AQueriesToo, otherwise the orders alone.
    void EndRequests(bool AQueriesToo);
    // Gives a request that leaves without an answer its one callback.
    static void FailRequest(std::unique_ptr<TRequest> ARequest, int ACode, const std::string& AMsg,
                            TOrderOutcome AOutcome);
    // The same after the current call has returned, as an answer of the library would come.
    void FailRequestLater(std::unique_ptr<TRequest> ARequest, int ACode, const std::string& AMsg,
                          TOrderOutcome AOutcome);

    QObject FHandle;
    std::atomic<int> FSeq{0};
    TRequestList FWaitingList{TRequestListType::rltWaiting};
    TRequestList FActiveList{TRequestListType::rltActive};
    TRequestList FDoneList{TRequestListType::rltDone};
    TDateTime FLastRequestTime = 0;
    QTimer FRequestTimer;
    QTimer FStaleRequestTimer;
    int FLastStaleCount = 0;
    TDateTime FLastStaleTimeStamp = 0;
    int FStaleInterval = 20000;
    bool FIsStaled = false;
    bool FProcessing = false;
    std::map<int, TEndedUnanswered> FEndedUnanswered;  // by request id
};

// The process-wide queue, made on first use and freed before the application object.
TRequests& Requests();

}  // namespace varnok::vuzizu
