#pragma once
// Every TR query and every order of the Kiwoom session goes through one queue. The queue names each
// request (the name ties the reply to it), gives it a screen number, keeps the broker's pacing (one
// send per kind of request in any 400 ms), tries a send again that the control refused as overloaded,
// hands each reply to its request, which reads it into a JSON object, and calls the request's callback.
// Orders and queries wait in two lines: an order the user pressed goes at the next pass its kind's pacing
// allows, ahead of every query; among the queries, the first of the highest priority goes (arrival order
// within a priority).
//
// Every request the control took or refused gets exactly one callback: its reply; or, when the control
// refused the send for another reason than an overload, or the connection dropped before the reply, a
// failure with the control's code and its text (the reply of a request failed that way is ignored).
// ClearRequests drops everything without callbacks. Main thread only; waits run on a timer.

#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Core.h"
#include "foundation/JsonRW.h"

namespace varnok::kiwoom {

enum class TRequestType : uint8_t { CondSearch, Sise, Account, Order, OrderCredit };

// Where a query stands among the waiting ones, lowest first: the program's own rounds; the refresh of an
// account the broker's notice named, whose screen waits for its order's figures; what the user asked (a
// quote, a screen shown), which nothing the program asks by itself goes ahead of.
enum class TRequestPriority : uint8_t { rpRoutine, rpNoticed, rpAsked };

class TRequest;
using TRequestEvent = std::function<void(TRequest& ARequest)>;

// How a request ended when no reply came: the control refused the send (its code says why), it was
// still waiting when the connection dropped (never sent), or it was sent and its reply never came
// (dropped connection or the time limit): what an order did then is unknown.
enum class TRequestEnd : uint8_t { reReplied, reSendRefused, reNotSent, reUnanswered };

// The reply values a request is handed, as the control reports them.
struct TTrReply {
    std::string ScrNo, RQName, TrCode, RecordName, PrevNext;
    int DataLength = 0;
    std::string ErrorCode, Message, SplmMsg;
};

class TRequest {
  public:
    TRequest(TRequestType AReqType, std::string AScrNo, TRequestEvent AResponseEvent);
    virtual ~TRequest() = default;
    TRequest(const TRequest&) = delete;
    TRequest& operator=(const TRequest&) = delete;

    // Sets the control's inputs before the send.
    virtual void SetInputValues() = 0;
    // Sends; false when the control was overloaded (-200, -308) and the request must wait. AResult
    // gets the control's return code.
    virtual bool ExecuteRequestData(int& AResult);
    // Stores the reply's status, reads the reply and calls the callback.
    virtual void ProcessResponse(const TTrReply& AReply);
    // Ends the request without a reply: the control's code as the error code, its text as the
    // message; the callback runs.
    void Fail(int ACode, const std::string& AText, TRequestEnd AEnd = TRequestEnd::reSendRefused);

    std::string ReqKey() const;
    TRequestType ReqType() const { return FReqType; }
    const std::string& RQName() const { return FRQName; }
    const std::string& ScrNo() const { return FScrNo; }
    const std::string& TRName() const { return FTRName; }
    const TJson& ReqJO() const { return FReqJO; }
    const TJson& RespJO() const { return FRespJO; }
    const std::string& RespErrorCode() const { return FRespErrorCode; }
    const std::string& RespMessage() const { return FRespMessage; }
    const std::string& RespSplmMsg() const { return FRespSplmMsg; }
    TDateTime CreateTime() const { return FCreateTime; }
    // The request ended without its reply (refused send, dropped connection).
    bool Failed() const { return FFailed; }
    TRequestEnd End() const { return FEnd; }
    TDateTime SentTime() const { return FSentTime; }
    // Its place among the queue's sends (the first is 1; 0 while not sent).
    uint64_t SendNo() const { return FSendNo; }
    void MarkSentAt(TDateTime ATime, uint64_t ASendNo) {
        FSentTime = ATime;
        FSendNo = ASendNo;
    }
    // The broker said, for this request, that the account password is wrong.
    bool IncorrectPwd() const { return FIncorrectPwd; }
    void SetIncorrectPwd(bool AValue) { FIncorrectPwd = AValue; }
    void SetRQName(std::string AValue);
    TRequestPriority Priority() const { return FPriority; }
    void SetPriority(TRequestPriority AValue) { FPriority = AValue; }

    // A reply value read from the control, trimmed, and stored in AJO (when given) under ANewItemName,
    // else under AItemName. I, L, F: integer, 64-bit integer, float values; P: a percentage ("12.5"
    // as written, "1250" in hundredths).
    static std::string SetCommDataEx(TJson* AJO, const std::string& ATRCode, const std::string& ARecordName,
                                     int AIndex, const std::string& AItemName,
                                     const std::string& ANewItemName = "");
    static int32_t SetCommDataExI(TJson* AJO, const std::string& ATRCode, const std::string& ARecordName,
                                  int AIndex, const std::string& AItemName,
                                  const std::string& ANewItemName = "");
    static int64_t SetCommDataExL(TJson* AJO, const std::string& ATRCode, const std::string& ARecordName,
                                  int AIndex, const std::string& AItemName,
                                  const std::string& ANewItemName = "");
    static double SetCommDataExF(TJson* AJO, const std::string& ATRCode, const std::string& ARecordName,
                                 int AIndex, const std::string& AItemName,
                                 const std::string& ANewItemName = "");
    static double SetCommDataExP(TJson* AJO, const std::string& ATRCode, const std::string& ARecordName,
                                 int AIndex, const std::string& AItemName,
                                 const std::string& ANewItemName = "");
    // The percentage reader on a text.
    static double PercentOf(const std::string& AText);

  protected:
    // Reads the reply into FRespJO (rows under "+").
    virtual void ReadResponse(const TTrReply&) {}
    // Whether the callback runs after the reply was read.
    virtual bool CallsBack() const { return true; }
    // Whether the reply's error code and messages are kept (a few requests do not keep them).
    virtual bool KeepsReplyStatus() const { return true; }
    void CallBack();
    // Reads the fields of one kind ('S', 'I', 'L', 'F', 'P') into AJO.
    static void ReadFields(TJson& AJO, const std::string& ATRCode, const std::string& ARecordName, int AIndex,
                           char AKind, std::initializer_list<const char*> ANames);
    // The control's inputs, name = value.
    static void Input(const std::string& AID, const std::string& AValue);
    std::string Str(const char* AKey) const;

    TRequestType FReqType;
    TJson FReqJO = TJson::object();
    TJson FRespJO = TJson::object();
    TDateTime FCreateTime = 0;
    TDateTime FSentTime = 0;
    uint64_t FSendNo = 0;
    TRequestEvent FResponseEvent;
    std::string FRQName;
    std::string FScrNo;
    std::string FTRName;
    std::string FRespErrorCode, FRespSplmMsg, FRespMessage;
    bool FFailed = false;
    TRequestEnd FEnd = TRequestEnd::reReplied;
    bool FIncorrectPwd = false;
    TRequestPriority FPriority = TRequestPriority::rpAsked;
    bool FCalledBack = false;
};

using TRequestPtr = std::shared_ptr<TRequest>;

// A TR query: the control's CommRqData with the request's TR code.
class TTrRequest : public TRequest {
  public:
    using TRequest::TRequest;
    bool ExecuteRequestData(int& AResult) override;
};

class TRequestOPT10001 final : public TTrRequest {
  public:
    TRequestOPT10001(std::string AScrNo, const std::string& AItemCode, TRequestEvent AEvent);
    void SetInputValues() override;

  protected:
    void ReadResponse(const TTrReply& AReply) override;
    bool CallsBack() const override { return FKnownCode; }

  private:
    bool FKnownCode = false;
};

class TRequestOPT10004 final : public TTrRequest {
  public:
    TRequestOPT10004(std::string AScrNo, const std::string& AItemCode, TRequestEvent AEvent);
    void SetInputValues() override;
    // The item names of a level of the book (level from 1, ALevelCount levels a side).
    static std::string LevelPriceName(bool ASell, int ALevel, int ALevelCount);
    static std::string LevelVolumeName(bool ASell, int ALevel, int ALevelCount);

  protected:
    void ReadResponse(const TTrReply& AReply) override;
    bool KeepsReplyStatus() const override { return false; }
};

class TRequestOPT10074 final : public TTrRequest {
  public:
    TRequestOPT10074(std::string AScrNo, const std::string& AAcctNo, TDateTime ABeginDate, TDateTime AEndDate,
                     TRequestEvent AEvent);
    void SetInputValues() override;

  protected:
    void ReadResponse(const TTrReply& AReply) override;
};

enum class TRequestItemType : uint8_t { ritAll, ritItem };
enum class TRequestOrderType : uint8_t { rotAll, rotSell, rotBuy };
enum class TRequestCheType : uint8_t { rctAll, rctMiche, rctChe };

class TRequestOPT10075 final : public TTrRequest {
  public:
    TRequestOPT10075(std::string AScrNo, const std::string& AAcctNo, TRequestItemType AItemType,
                     TRequestOrderType AOrderType, const std::string& AItemCode, TRequestCheType ACheType,
                     TRequestEvent AEvent);
    void SetInputValues() override;

  protected:
    void ReadResponse(const TTrReply& AReply) override;
};

// The account queries that take only the account (and an empty password).
class TRequestOPW00001 final : public TTrRequest {
  public:
    TRequestOPW00001(std::string AScrNo, const std::string& AAcctNo, TRequestEvent AEvent);
    void SetInputValues() override;

  protected:
    void ReadResponse(const TTrReply& AReply) override;
    bool KeepsReplyStatus() const override { return false; }
};

class TRequestOPW00003 final : public TTrRequest {
  public:
    TRequestOPW00003(std::string AScrNo, const std::string& AAcctNo, TRequestEvent AEvent);
    void SetInputValues() override;

  protected:
    void ReadResponse(const TTrReply& AReply) override;
};

class TRequestOPW00004 final : public TTrRequest {
  public:
    TRequestOPW00004(std::string AScrNo, const std::string& AAcctNo, TRequestEvent AEvent);
    void SetInputValues() override;

  protected:
    void ReadResponse(const TTrReply& AReply) override;
};

class TRequestOPW00005 final : public TTrRequest {
  public:
    TRequestOPW00005(std::string AScrNo, const std::string& AAcctNo, TRequestEvent AEvent);
    void SetInputValues() override;

  protected:
    void ReadResponse(const TTrReply& AReply) override;
    bool KeepsReplyStatus() const override { return false; }
};

class TRequestOPW00007 final : public TTrRequest {
  public:
    TRequestOPW00007(std::string AScrNo, const std::string& AAcctNo, TRequestEvent AEvent);
    void SetInputValues() override;

  protected:
    void ReadResponse(const TTrReply& AReply) override;
};

class TRequestOPW00017 final : public TTrRequest {
  public:
    TRequestOPW00017(std::string AScrNo, const std::string& AAcctNo, TRequestEvent AEvent);
    void SetInputValues() override;

  protected:
    void ReadResponse(const TTrReply& AReply) override;
    bool KeepsReplyStatus() const override { return false; }
};

class TRequestOPW00018 final : public TTrRequest {
  public:
    TRequestOPW00018(std::string AScrNo, const std::string& AAcctNo, const std::string& AQueryGubun,
                     TRequestEvent AEvent);
    void SetInputValues() override;

  protected:
    void ReadResponse(const TTrReply& AReply) override;
};

class TRequestOrder : public TRequest {
  public:
    TRequestOrder(std::string AScrNo, const std::string& sAccNo, int nOrderType, const std::string& sCode,
                  int nQty, int nPrice, const std::string& sHogaGB, const std::string& sOrgOrderNo,
                  TRequestEvent AEvent, TRequestType AType = TRequestType::Order);
    void SetInputValues() override {}
    bool ExecuteRequestData(int& AResult) override;
    // The order number of the reply; 0 when it could not be read.
    int32_t OrderNo() const { return FOrderNo; }

  protected:
    void ReadResponse(const TTrReply& AReply) override;
    int32_t FOrderNo = 0;
};

class TRequestOrderCredit final : public TRequestOrder {
  public:
    TRequestOrderCredit(std::string AScrNo, const std::string& sAccNo, int nOrderType,
                        const std::string& sCode, int nQty, int nPrice, const std::string& sHogaGB,
                        const std::string& sCreditGB, const std::string& sLoanDate,
                        const std::string& sOrgOrderNo, TRequestEvent AEvent);
    bool ExecuteRequestData(int& AResult) override;
};

class TRequests {
  public:
    // The queue of the process, made on first use (after the control host, to which it attaches).
    static TRequests& Instance();
    // Out of reach (ContextExisting gives null) from the moment its context starts ending it, so that
    // a thread asking for it meanwhile never gets a half-destroyed object.
    static constexpr bool kHiddenWhileEnding = true;

    // The shortest time between two sends of one kind, and the wait before a send refused as
    // overloaded is tried again.
    static constexpr int kPacingMs = 400;
    static constexpr int kOverloadRetryMs = 100;
    // How long a sent request waits for its reply before it ends unanswered (kUnansweredCode): a lost
    // reply must not hold an order, or the screen waiting on it, for ever while the link stays up.
    static constexpr int kAnswerTimeLimitMs = 20000;
    static constexpr int kUnansweredCode = -901;
    // How often the sent requests are checked against the limit.
    static constexpr int kAnswerCheckMs = 1000;

    TRequests();
    ~TRequests();
    TRequests(const TRequests&) = delete;
    TRequests& operator=(const TRequests&) = delete;

    static std::string NewRQName();
    std::string NewScrNo();

    TRequestPtr RequestOPT10001(const std::string& AItemCode, TRequestEvent AResponseCallback);
    TRequestPtr RequestOPT10004(const std::string& AItemCode, TRequestEvent AResponseCallback);
    TRequestPtr RequesttOPT10074(const std::string& AAcctNo, TDateTime ABeginDate, TDateTime AEndDate,
                                 TRequestEvent AResponseCallback);
    // The account queries take the priority of whoever asks them (the user, unless told).
    TRequestPtr RequestOPT10075_Miche(const std::string& AAcctNo, TRequestEvent AResponseCallback,
                                      TRequestPriority APriority = TRequestPriority::rpAsked);
    TRequestPtr RequestOPW00001(const std::string& AAcctNo, TRequestEvent AResponseCallback,
                                TRequestPriority APriority = TRequestPriority::rpAsked);
    TRequestPtr RequestOPW00003(const std::string& AAcctNo, TRequestEvent AResponseCallback);
    TRequestPtr RequestOPW00004(const std::string& AAcctNo, TRequestEvent AResponseCallback,
                                TRequestPriority APriority = TRequestPriority::rpAsked);
    TRequestPtr RequestOPW00005(const std::string& AAcctNo, TRequestEvent AResponseCallback);
    TRequestPtr RequestOPW00007(const std::string& AAcctNo, TRequestEvent AResponseCallback,
                                TRequestPriority APriority = TRequestPriority::rpAsked);
    TRequestPtr RequestOPW00017(const std::string& AAcctNo, TRequestEvent AResponseCallback);
    TRequestPtr RequestOPW00018(const std::string& AAcctNo, const std::string& AQueryGubun,
                                TRequestEvent AResponseCallback,
                                TRequestPriority APriority = TRequestPriority::rpAsked);
    TRequestPtr RequestOrder(const std::string& sAccNo, int nOrderType, const std::string& sCode, int nQty,
                             int nPrice, const std::string& sHogaGB, const std::string& sOrgOrderNo,
                             TRequestEvent AResponseCallback);
    TRequestPtr RequestOrderCredit(const std::string& sAccNo, int nOrderType, const std::string& sCode,
                                   int nQty, int nPrice, const std::string& sHogaGB,
                                   const std::string& sCreditGB, const std::string& sLoanDate,
                                   const std::string& sOrgOrderNo, TRequestEvent AResponseCallback);

    void AddRequest(const TRequestPtr& ARequest);
    // One pass over the heads of the two lines, the orders' first: sends what the pacing allows, then
    // waits on the timer.
    void ProcessRequests();
    void ProcessResponse(const TTrReply& AReply);
    // Drops every waiting and sent request without a callback; the next request of a dropped kind
    // waits the pacing interval.
    void ClearRequests();
    // Ends every waiting and sent request as failed with the control's code (a dropped connection):
    // the sent ones as unanswered, the waiting ones as never sent.
    void FailRequests(int ACode);
    // Ends every sent request older than kAnswerTimeLimitMs as unanswered.
    void CheckAnswerTimeLimit();
    // The sent request a reply or message names, by request name, else by screen number; null when
    // none.
    TRequestPtr FindActive(const std::string& ARQName, const std::string& AScrNo) const;

    size_t WaitCount() const { return FWaitList.size(); }
    size_t ActiveCount() const { return FActiveList.size(); }
    // The orders (cash or credit) still waiting, never sent.
    size_t WaitingOrderCount() const;
    // Whether the queue's timer is waiting.
    bool TimerActive() const { return FTimer.isActive(); }
    // How many requests went to the control so far: a request whose SendNo is above the count read at
    // some moment went out after it.
    uint64_t SendCount() const { return FSendCount; }

  private:
    TRequestPtr Add(TRequestPtr ARequest, TRequestPriority APriority = TRequestPriority::rpAsked);
    static bool IsOrder(const TRequest& ARequest);
    // The request to send now: the first order when its kind may go, else the first query of the highest
    // priority waiting when its kind may; null when neither, with AWaitMs the time until one may (-1:
    // nothing waits).
    TRequestPtr NextToSend(int& AWaitMs) const;
    int64_t WaitMs(const TRequest& ARequest) const;
    void MarkSent(TRequestType AType);
    void RemoveActive(const TRequestPtr& ARequest);

    QTimer FTimer;
    QTimer FAnswerTimer;
    std::deque<TRequestPtr> FWaitList;
    std::vector<TRequestPtr> FActiveList;
    std::map<TRequestType, TDateTime> FLastTimeStampDic;
    std::map<std::string, TRequestPtr> FActiveDic;
    int FScrNoSeq = 0;
    uint64_t FSendCount = 0;
    bool FIsDestroying = false;
    bool FProcessing = false;
    bool FAgain = false;
};

inline TRequests& Requests() {
    return TRequests::Instance();
}

}  // namespace varnok::kiwoom
