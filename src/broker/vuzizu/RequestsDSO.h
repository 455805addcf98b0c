#pragma once
// The library's requests, one class per DSO. Every class is written from its descriptor: the inputs
// it sets (block, field, kind, value, in the library's order) and the fields it reads back (block,
// field, kind, key); the answer becomes a JSON object keyed by the broker's field names, rows in an
// array under "+" and a stock code under "#". A field the library cannot give reads as zero or empty
// (the session logs it) and the callback still runs once.

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "broker/OpenApiEnums.h"
#include "broker/vuzizu/Requests.h"
#include "broker/vuzizu/VuzizuLib.h"

namespace varnok::vuzizu {

enum class TFieldKind : uint8_t { fkText, fkByte, fkLong, fkDouble, fkFloat, fkWord, fkAttr };

// One field of an answer; stored under Key, or under the field's name when Key is empty.
struct TFieldDesc {
    const char* Block;
    const char* Field;
    TFieldKind Kind;
    const char* Key = "";
};
using TFieldList = std::vector<TFieldDesc>;

// One input field with its value (a text, or a number for the other kinds).
struct TInputField {
    std::string Block;
    std::string Field;
    TFieldKind Kind;
    TJson Value;
};
using TInputList = std::vector<TInputField>;

// The trade kind the library takes for the order screen's price kind, and the order condition.
std::string MapMemeGubun(const std::string& AMemeGubun);
std::string JumunConditionOf(const std::string& AMemeGubun);
// The market code of a stock for the library: its market text as a number, ADefault when there is none.
int JangCodeOf(const std::string& AStockCode, int ADefault);
// "YYYYMMDD".
std::string DateText(TDateTime ADate);

// The common part of every DSO request: inputs from InputFields, the answer from BuildResponse.
class TDSORequest : public TRequest {
  public:
    void PrepareRequest() override;
    void ProcessResponse() override;
    std::string ClassName() const override { return FClassName; }
    // The inputs in the order they are set.
    virtual TInputList InputFields() const = 0;
    TJson Inputs() const override;

  protected:
    TDSORequest(const char* AClassName, const char* ADSOId, TReqType AReqType, std::string AStockCode,
                TRequestResponseEvent AResponseEvent);
    virtual void BuildResponse() {}
    // Whether the answer reaches the callback (two requests never call back).
    virtual bool CallsBack() const { return true; }
    // The continuation id an answered request keeps.
    virtual int DoneNextReqId() const { return -1; }

    TJson ReadField(const TFieldDesc& AField, int ARow) const;
    void ReadFields(TJson& AJO, const TFieldList& AFields, int ARow) const;
    int RowCount(const char* ABlock) const;
    // One object per row of ABlock with AFields.
    TJson ReadRows(const char* ABlock, const TFieldList& AFields) const;
    // The array under AKey of AJO, made on first use.
    static TJson& ArrayOf(TJson& AJO, const std::string& AKey);

    std::string FClassName;
};

// ---- orders ----

class TRequestOrder : public TDSORequest {
  public:
    TRequestOrder(const std::string& AStockCode, const std::string& AAccId, const std::string& AAccPwd,
                  const std::string& AMemeGubun, TOrderReqType AOrderReqType, int APrice, int AQty,
                  TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;
    TOrderReqType OrderReqType() const { return FOrderReqType; }
    const std::string& RealMemeGubun() const { return FRealMemeGubun; }
    const std::string& JumunCond() const { return FJumunCond; }

  protected:
    TRequestOrder(const char* AClassName, const char* ADSOId, const std::string& AStockCode,
                  const std::string& AAccId, const std::string& AAccPwd, const std::string& AMemeGubun,
                  TOrderReqType AOrderReqType, int APrice, int AQty, TRequestResponseEvent AResponseEvent);
    void BuildResponse() override;
    // The reply text and the order number it carries, logged as an order.
    void ReadOrderReply();

    TOrderReqType FOrderReqType;
    int FPrice, FQty;
    std::string FAccId, FMemeGubun, FAccPwd, FJumunCond, FRealMemeGubun;
};

// Credit buy ("101001"); the sell ("101002") adds the loan date.
class TRequest101001 : public TRequestOrder {
  public:
    TRequest101001(const std::string& AStockCode, const std::string& AAccId, const std::string& AAccPwd,
                   const std::string& AMemeGubun, TOrderReqType AOrderReqType, int APrice, int AQty,
                   TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;

  protected:
    TRequest101001(const char* AClassName, const std::string& AStockCode, const std::string& AAccId,
                   const std::string& AAccPwd, const std::string& AMemeGubun, TOrderReqType AOrderReqType,
                   int APrice, int AQty, TRequestResponseEvent AResponseEvent);
    void BuildResponse() override;
    virtual const char* CreditGubun() const { return "01"; }
};

class TRequest101002 : public TRequest101001 {
  public:
    TRequest101002(const std::string& AStockCode, const std::string& AAccId, const std::string& AAccPwd,
                   const std::string& AMemeGubun, TOrderReqType AOrderReqType, int APrice, int AQty,
                   const std::string& ALoanDateText, TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;

  protected:
    const char* CreditGubun() const override { return "11"; }
    std::string FLoanDateText;
};

class TRequestModifyOrder : public TRequestOrder {
  public:
    TRequestModifyOrder(const std::string& AStockCode, const std::string& AAccId, const std::string& AAccPwd,
                        const std::string& AMemeGubun, int AOrgOrderNo, int AOrderPrice, int AOrderQty,
                        TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;

  private:
    int FOrgOrderNo;
};

class TRequestCancelOrder : public TRequestOrder {
  public:
    TRequestCancelOrder(const std::string& AStockCode, const std::string& AAccId, const std::string& AAccPwd,
                        int AOrgOrderNo, TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;

  private:
    int FOrgOrderNo;
};

class TRequest215001 : public TDSORequest {
  public:
    TRequest215001(const std::string& AAcnt_aid, const std::string& APasswd, const std::string& AJong_code,
                   const std::string& ACdt_tp, uint8_t AJang_gubun, uint8_t ASawon_gubun,
                   TRequestResponseEvent AResponseEvent);
    TRequest215001(const TJson& AReqJO, TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;

  protected:
    void BuildResponse() override;
};

// ---- account queries ----

class TRequest202021 : public TDSORequest {
  public:
    TRequest202021(const std::string& AAccId, const std::string& AAccPwd, bool AIncludeFree,
                   TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;
    bool IncludeFee() const { return FIncludeFee; }

  protected:
    void BuildResponse() override;
    std::string FAccId, FAccPwd;
    bool FIncludeFee;
};

class TRequest201001 : public TDSORequest {
  public:
    TRequest201001(const std::string& AAccId, const std::string& AAccPwd, TDateTime AQDate,
                   uint8_t AOrderGubun, uint8_t ASearchGubun, const std::string& AStockCode,
                   const TJson* AReqJO, int ATargetOrderNo, TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;
    const std::string& AccId() const { return FAccId; }
    void SetAccId(const std::string& A) { FAccId = A; }
    const std::string& AccPwd() const { return FAccPwd; }
    void SetAccPwd(const std::string& A) { FAccPwd = A; }
    uint8_t OrderGubun() const { return FOrderGubun; }
    uint8_t SearchGubun() const { return FSearchGubun; }
    TDateTime QDate() const { return FQDate; }
    int TargetOrderNo() const { return FTargetOrderNo; }
    bool TargetIsCredit() const { return FTargetIsCredit; }

  protected:
    void BuildResponse() override;
    std::string FAccId, FAccPwd;
    TDateTime FQDate;
    uint8_t FOrderGubun, FSearchGubun;
    int FTargetOrderNo;
    bool FTargetIsCredit = false;
};

class TRequest210016 : public TRequest201001 {
  public:
    TRequest210016(const std::string& AAccId, const std::string& AAccPwd, uint8_t AOrderGubun,
                   uint8_t ASearchGubun, const std::string& AStockCode, TDateTime AQDate, int ATargetOrderNo,
                   const TJson* AReqJO, TRequestResponseEvent AResponseEvent);

  protected:
    void BuildResponse() override;
};

class TRequest210006 : public TDSORequest {
  public:
    TRequest210006(const std::string& AAccId, const std::string& AAccPwd,
                   TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;

  protected:
    void BuildResponse() override;
    std::string FAccId, FAccPwd;
};

class TRequest201007 : public TDSORequest {
  public:
    TRequest201007(const std::string& AAccId, TDateTime ADestDate, const std::string& AQryTp,
                   const std::string& AStockCode, TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;

  protected:
    void BuildResponse() override;
    std::string FAccId;
    TDateTime FDestDate;
    std::string FQryTp;
};

class TRequest205020 : public TDSORequest {
  public:
    TRequest205020(const std::string& AAccId, const std::string& AAccPwd, TDateTime AStartDate,
                   TDateTime AEndDate, TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;

  protected:
    void BuildResponse() override;
    std::string FAccId, FAccPwd;
    TDateTime FStartDate, FEndDate;
};

// ---- quotes ----

// Current price ("300001"); the order book with ticks ("300002") derives from it.
class TRequest300001 : public TDSORequest {
  public:
    TRequest300001(const std::string& AStockCode, const std::string& AOutFlag, const std::string& ATSFlag,
                   TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;

  protected:
    TRequest300001(const char* AClassName, const char* ADSOId, const std::string& AStockCode,
                   const std::string& AOutFlag, const std::string& ATSFlag,
                   TRequestResponseEvent AResponseEvent);
    void BuildResponse() override;
    std::string FOutFlag, FTSFlag;
};

class TRequest300002 : public TRequest300001 {
  public:
    TRequest300002(const std::string& AStockCode, const std::string& AOutFlag, const std::string& ATSFlag,
                   TRequestResponseEvent AResponseEvent);

  protected:
    void BuildResponse() override;
};

class TRequest300008 : public TDSORequest {
  public:
    TRequest300008(const std::string& AStockCode, bool AIsFirstCall, TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;
    bool IsFirstCall() const { return FIsFirstCall; }

  protected:
    void BuildResponse() override;
    bool FIsFirstCall;
};

class TRequest309002 : public TDSORequest {
  public:
    TRequest309002(const std::string& AJongcodelist, TRequestResponseEvent AResponseEvent);
    TRequest309002(const TJson& AReqJO, TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;

  protected:
    void BuildResponse() override;
};

// Adjusted daily prices ("301004") and the three-day average ("313001"): sent, never read back.
class TRequest301004 : public TDSORequest {
  public:
    TRequest301004(const std::string& AStockCode, TDateTime ADestDate, int AReadCount,
                   TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;

  protected:
    bool CallsBack() const override { return false; }
    int DoneNextReqId() const override { return 1; }
    TDateTime FDestDate;
    int FReadCount;
};

class TRequest313001 : public TDSORequest {
  public:
    TRequest313001(const std::string& AStockCode, TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;

  protected:
    bool CallsBack() const override { return false; }
};

// ---- charts, indices, signals, screening ----

class TRequest401001 : public TDSORequest {
  public:
    TRequest401001(const std::string& AStockCode, TDateTime AEndDate, int AReadCount,
                   TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;

  protected:
    void BuildResponse() override;
    TDateTime FEndDate;
    int FReadCount;
};

class TRequest306107 : public TDSORequest {
  public:
    explicit TRequest306107(TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;

  protected:
    void BuildResponse() override;
};

class TRequest311003 : public TDSORequest {
  public:
    TRequest311003(TStockMarketType AStockMarketType, TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;

  protected:
    void BuildResponse() override;
    TStockMarketType FStockMarketType;
};

class TRequest701001 : public TDSORequest {
  public:
    explicit TRequest701001(TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;

  protected:
    void BuildResponse() override;
};

class TRequest325001 : public TDSORequest {
  public:
    TRequest325001(TStockMarketType AStockMarketType, TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;

  protected:
    void BuildResponse() override;
    TStockMarketType FStockMarketType;
};

class TRequest308005 : public TDSORequest {
  public:
    TRequest308005(int ASignalType, const std::string& AStockCode, TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;

  protected:
    void BuildResponse() override;
    int FSignalType;
};

// Screening by condition ("336200") and quantitative screening ("336203"): every input from the request
// JSON's key of the same name.
class TRequest336200 : public TDSORequest {
  public:
    TRequest336200(int ATradeLogicIndex, int ASignalVolume, const TJson& AReqJO,
                   TRequestResponseEvent AResponseEvent);
    TInputList InputFields() const override;
    int TradeLogicIndex() const { return FTradeLogicIndex; }
    int SignalVolume() const { return FSignalVolume; }

  protected:
    TRequest336200(const char* AClassName, const char* ADSOId, int ATradeLogicIndex, int ASignalVolume,
                   const TJson& AReqJO, TRequestResponseEvent AResponseEvent);
    void BuildResponse() override;
    virtual const std::vector<const char*>& OwnInputs() const;
    virtual const TFieldList& Block1Fields() const;
    virtual const TFieldList& Block2Fields() const;
    int FTradeLogicIndex, FSignalVolume;
};

class TRequest336203 : public TRequest336200 {
  public:
    TRequest336203(int ATradeLogicIndex, int ASignalVolume, const TJson& AReqJO,
                   TRequestResponseEvent AResponseEvent);

  protected:
    const std::vector<const char*>& OwnInputs() const override;
    const TFieldList& Block1Fields() const override;
    const TFieldList& Block2Fields() const override;
};

}  // namespace varnok::vuzizu
