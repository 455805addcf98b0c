#pragma once
// Every question the Kyobo session asks is a request object: a TR query (a fixed-width byte record),
// an FID query (key parts and a list of field numbers) or an order. Requests wait in the request
// manager, go out while fewer than 20 are outstanding (orders ahead of queries, each in arrival order;
// the program's own queries one at a time, so that an order never waits behind a round of their replies),
// are matched to their reply by request id and end by calling their completion once. A request that
// cannot go out, is invalid, or whose connection is lost ends with a failure instead of vanishing, so a
// caller always hears back (unless it handed its completion on). Main thread only.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "broker/QueryLine.h"
#include "broker/kyobo/KyoboCommon.h"
#include "foundation/Core.h"
#include "foundation/JsonRW.h"
#include "kyobo/KyoboControl.h"

namespace varnok::kyobo {

class TCustomRequestMan;
class TCustomRequest;

using TCustomRequestResponseEvent = std::function<void(TCustomRequest& ARequest)>;

// Error codes of the failures the layer makes itself (the broker's own codes are texts of digits).
inline constexpr char kErrInvalid[] = "-100";
inline constexpr char kErrLostConnection[] = "-101";
inline constexpr char kErrNoData[] = "-102";
inline constexpr char kErrFailed[] = "-103";
inline constexpr char kErrUnanswered[] = "-104";
// A refused send carries the control's own result (0 or below) as its code.

class TCustomRequest {
  public:
    TCustomRequest(TCustomRequestMan* ARequestMan, TCustomRequestResponseEvent AResponseEvent);
    virtual ~TCustomRequest() = default;
    TCustomRequest(const TCustomRequest&) = delete;
    TCustomRequest& operator=(const TCustomRequest&) = delete;

    // Sends the request; true when it went out (ReqId then holds the control's id).
    virtual bool ProcessRequest() = 0;
    // Ends the request with a failure: the code and message in RespErrorCode/RespMessage and in RespJO
    // ("ErrorCode", "Msg"), then the completion.
    virtual void ProcessFailure(const std::string& AErrorCode, const std::string& AMessage);
    // The connection went while the request was outstanding.
    virtual void ProcessLostConnection();
    // The connection was known to be down when its turn came: it never went out.
    virtual void ProcessNotSent();
    // No reply came within the manager's time limit (a reply lost while the link stayed up, or lost
    // in a blip too short for the connection poll to see).
    virtual void ProcessUnanswered();
    virtual std::string ClassName() const { return "TCustomRequest"; }

    // Calls the completion, once; later calls do nothing.
    void DoResponse();
    bool HasResponseEvent() const { return static_cast<bool>(FResponseEvent); }
    // Hands the completion on (to a follow-up request); this request then completes nobody.
    TCustomRequestResponseEvent TakeResponseEvent() { return std::exchange(FResponseEvent, nullptr); }

    int ReqId() const { return FReqId; }
    void SetReqId(int AValue) { FReqId = AValue; }
    bool IsValid() const { return FIsValid; }
    void SetIsValid(bool AValue) { FIsValid = AValue; }
    bool IsFailed() const { return FIsFailed; }
    TJson& RespJO() { return FRespJO; }
    const std::string& RespErrorCode() const { return FRespErrorCode; }
    const std::string& RespMessage() const { return FRespMessage; }
    const std::string& RespSplMsg() const { return FRespSplMsg; }
    TCustomRequestMan* Owner() const { return FOwner; }
    // When it went out (the clock of the process).
    TDateTime SentTime() const { return FSentTime; }
    void SetSentTime(TDateTime AValue) { FSentTime = AValue; }

  protected:
    std::string FRespErrorCode, FRespSplMsg, FRespMessage;
    TCustomRequestMan* FOwner;
    int FReqId = 0;
    bool FIsValid = true;
    bool FIsFailed = false;
    TDateTime FSentTime = 0;
    TCustomRequestResponseEvent FResponseEvent;
    TJson FRespJO = TJson::object();
};

class TCustomFIDRequest : public TCustomRequest {
  public:
    using TCustomRequest::TCustomRequest;

    bool ProcessRequest() override;
    virtual void ProcessResponse(const std::string& sTrCode, const platform::kyobo::TFidRows& AArrData,
                                 const std::string& sPreNext, const std::string& sPreNextString,
                                 const std::string& sErrorCode, const std::string& sMsg);
    std::string ClassName() const override { return "TCustomFIDRequest"; }

    // Sets the value of a key part; a new FID goes last, an empty value removes the FID.
    void AddQueryPart(const std::string& AFID, const std::string& AValue);
    // The key string: every part through the control's key-part maker, in list order.
    std::string KeyString() const;
    // A reply row as {FID number: value}, later columns of the same FID winning.
    TJson RowToJson(const std::vector<std::string>& ARow) const;

    const std::vector<std::pair<std::string, std::string>>& KeyPartList() const { return FKeyPartList; }
    std::string GID;
    std::vector<std::string> FIDListArray;
    std::string ScreenNo;
    std::string MarketGB = "J";
    int MaxRequestCount = 3000;
    bool IsFirst = true, IsLast = true;

  protected:
    std::vector<std::pair<std::string, std::string>> FKeyPartList;
};

class TCustomTRRequest : public TCustomRequest {
  public:
    TCustomTRRequest(TCustomRequestMan* ARequestMan, std::string sTrCode, std::string sDestination,
                     std::string sScreenNo, TCustomRequestResponseEvent AResponseEvent);

    bool ProcessRequest() override;
    virtual void ProcessResponse(int nRqID, const std::string& sTrCode, const std::string& sData,
                                 int nDataLength, const std::string& sPreNext, const std::string& sErrorCode,
                                 const std::string& sMessage, const std::string& sSplmMsg);
    std::string ClassName() const override { return "TCustomTRRequest"; }

    // The input record: ALength zero bytes; a text field takes the UTF-8 bytes of its text, cut to the
    // width, left-aligned, the rest staying zero.
    void NewInput(size_t ALength);
    void SetInputText(size_t AOffset, size_t AWidth, const std::string& AText);
    // The account password as the control encrypts it, in a 32-byte field.
    void SetInputPassword(size_t AOffset, const std::string& APassword);

    std::string Destination;
    int BPublic = 0;
    std::string InputData;
    int Encrypt = 0;
    std::string TRCode;
    std::string ScreenNo;
    int InputDataLen = 0;
    int PrevNext = 0;
};

class TCustomOrderRequest : public TCustomRequest {
  public:
    TCustomOrderRequest(TCustomRequestMan* ARequestMan, std::string AAccNo, std::string AAccPwd,
                        std::string AStockCode, int AOrderType, int AJangTimeGB, std::string ABidPriceCode,
                        int ACondType, int AQty, int APrice, std::string AOrgOrderNo,
                        TOrderTriggerType AOrderTriggerType, bool AIsCredit, std::string ACreditType,
                        int ACreditOrderCode, std::string ACreditLoanDateText,
                        TCustomRequestResponseEvent AResponseEvent);

    bool ProcessRequest() override;
    // Copies the reply's codes and messages and completes.
    virtual void ProcessResponse(int nRqID, const std::string& sTrCode, const std::string& sData,
                                 int nDataLength, const std::string& sPreNext, const std::string& sErrorCode,
                                 const std::string& sMessage, const std::string& sSplmMsg);
    // An order whose answer the lost connection took: it may have reached the exchange.
    void ProcessLostConnection() override;
    // The same for an order whose answer never came.
    void ProcessUnanswered() override;
    // An order that never left: the broker has not seen it.
    void ProcessNotSent() override;
    std::string ClassName() const override { return "TCustomOrderRequest"; }
    bool OutcomeUnknown() const { return FOutcomeUnknown; }
    bool NotSent() const { return FNotSent; }

    int Price;
    std::string StockCode, StockName;
    int Qty;
    std::string OrgOrderNo, AccNo, AccPwd, BidPriceCode;
    int CondType, JangTimeGb, OrderType;
    uint32_t SeqId = 0;
    TOrderTriggerType OrderTriggerType;
    std::string CreditType;
    bool IsCredit;
    int CreditOrderCode;
    std::string CreditLoanDateText;

  protected:
    bool FOutcomeUnknown = false;
    bool FNotSent = false;
};

class TCustomRequestMan {
  public:
    TCustomRequestMan();
    virtual ~TCustomRequestMan();
    TCustomRequestMan(const TCustomRequestMan&) = delete;
    TCustomRequestMan& operator=(const TCustomRequestMan&) = delete;

    // Appends a request (the manager owns it from here on) and posts the send check.
    void AddIdleList(std::unique_ptr<TCustomRequest> ARequest);
    void CheckSendRequest();
    void PostMessageCheckSendRequest();

    void ProcessTRResponse(const void* ASender, int nRqID, const std::string& sTrCode,
                           const std::string& sData, int nDataLength, const std::string& sPreNext,
                           const std::string& sErrorCode, const std::string& sMessage,
                           const std::string& sSplmMsg);
    void ProcessFIDResponse(const void* ASender, int nRqID, const std::string& sTrCode,
                            const platform::kyobo::TFidRows& pVarData, const std::string& sPreNext,
                            const std::string& sPreNextString, const std::string& sErrorCode,
                            const std::string& sMsg);
    // The connection is gone: every sent request ends as failed (an order as of unknown outcome) and
    // every waiting one as not sent, the orders last, so that an order's end is the last word the user
    // reads. Until the link is back nothing goes out: a request's turn ends it as not sent.
    void FailOutstanding(const std::string& AMessage);
    // The connection poll sees the link up again.
    void LinkRestored();
    // Ends every sent request older than the time limit as unanswered and frees its slot.
    void CheckAnswerTimeLimit();
    // How long a sent request waits for its reply: without a limit, lost replies would fill the
    // slots one by one until nothing is ever sent again.
    static constexpr int kAnswerTimeLimitMs = 20000;
    static constexpr int kAnswerCheckMs = 1000;

    TCustomRequest* GetItems(int AIndex) const;
    TCustomRequest* GetItemsByReqId(int AReqId) const;
    // Frees every waiting and every sent request without a word to their callers.
    void Clear();

    int Count() const { return static_cast<int>(FIdleList.size()); }
    int ActiveCount() const { return static_cast<int>(FActiveDics.size()); }
    int MaxConcurrentRequestCount() const { return FMaxConcurrentRequestCount; }
    // The orders still waiting, never sent.
    int WaitingOrderCount() const;

    // How many of the requests that ended without their reply the manager remembers, so that a late
    // reply is told with what it answers.
    static constexpr size_t kEndedUnansweredKept = 256;

  private:
    void SendLoop();
    // A sent request leaves without its reply: a reply that still comes is told with it.
    void NoteEndedUnanswered(int AReqId, const TCustomRequest& ARequest);
    // A reply no request waits for any more gets one line.
    void DropLate(const char* AKind, int AReqId, const std::string& ATrCode, const std::string& ADetail);
    static bool IsOrder(const TCustomRequest& ARequest);
    // The line of the program's own queries, with the requests sent and not answered yet.
    TQueryLine QueryLine() const;
    // Takes a sent request out; null when the id is unknown.
    std::unique_ptr<TCustomRequest> TakeActive(int AReqId);
    // Runs a reply's handling; a request that neither completed nor handed its completion on
    // completes now, as failed when the reply carried nothing or the handling failed.
    void Finish(std::unique_ptr<TCustomRequest> ARequest, bool ANoData, const std::string& AReplyCode,
                const std::string& AReplyMessage, const std::function<void()>& AHandle);

    // Whether the link is known down: set when the connection poll saw it drop, cleared when the poll
    // or the control says it is up again.
    bool IsLinkDown();

    bool FIsDestroying = false;
    bool FLinkDown = false;
    std::unique_ptr<QObject> FHandle = std::make_unique<QObject>();
    std::deque<std::unique_ptr<TCustomRequest>> FIdleList;
    std::map<int, std::unique_ptr<TCustomRequest>> FActiveDics;
    int FMaxConcurrentRequestCount = 20;
    QTimer FAnswerTimer;
    std::map<int, std::string> FEndedUnanswered;  // the class of each, by request id
};

// The process-wide request manager with the request kinds' adding operations (broker/kyobo/Request.h).
class TRequestMan;
TRequestMan& RequestMan();

}  // namespace varnok::kyobo
