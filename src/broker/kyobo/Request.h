#pragma once
// The questions the Kyobo session asks, one request class each, and the request manager with one
// adding operation per question. A request builds its input (a zero-filled TR record or FID key parts
// and a field list), reads its reply with the record layouts of KyoboTypes.h, fills the layer's lists
// or its RespJO, and completes.
//
// A reply that announces a further page (holdings, orders of the day) is followed by a request for
// that page, which takes over the rows read so far, the account, the password and the completion: the
// lists are completed and the caller hears back once, after the last page.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "broker/kyobo/KyoboTypes.h"
#include "broker/kyobo/RequestCustom.h"
#include "foundation/Core.h"

namespace varnok {
class TTodayOrderItems;
}

namespace varnok::kyobo {

// The account password check.
class TRequestTRSAAA000Q7 : public TCustomTRRequest {
  public:
    TRequestTRSAAA000Q7(TCustomRequestMan* AOwner, std::string AAcctNo, std::string AAcctPwd,
                        bool AShowCorrectDialog, bool AShowIncorrectDiallog,
                        TCustomRequestResponseEvent AResponseEvent);
    void ProcessResponse(int nRqID, const std::string& sTrCode, const std::string& sData, int nDataLength,
                         const std::string& sPreNext, const std::string& sErrorCode,
                         const std::string& sMessage, const std::string& sSplmMsg) override;
    std::string ClassName() const override { return "TRequestTRSAAA000Q7"; }

    std::string AcctNo, AcctPwd;
    bool ShowCorrectDialog, ShowIncorrectDiallog;
    bool IsPwdVerified = false;
    std::string ErrorText;
    int32_t ErrorCount = 0;
};

// Holdings: the rows of every page go to the work list, which the master list takes over at the end.
class TRequestTRSACA609Q1 : public TCustomTRRequest {
  public:
    // A first page has APrevNext "0" and empty continuation values.
    TRequestTRSACA609Q1(TCustomRequestMan* AOwner, std::string AAcctNo, std::string AAcctPwd,
                        const std::string& APrevNext, const std::string& AJangoGB, const std::string& ATrCode,
                        const std::string& ACreditGB, const std::string& ABuyDate, const std::string& ASeriNo,
                        TCustomRequestResponseEvent AResponseEvent);
    void ProcessResponse(int nRqID, const std::string& sTrCode, const std::string& sData, int nDataLength,
                         const std::string& sPreNext, const std::string& sErrorCode,
                         const std::string& sMessage, const std::string& sSplmMsg) override;
    std::string ClassName() const override { return "TRequestTRSACA609Q1"; }

    std::string AcctNo, AcctPwd;
    int PageNo = 1;
    std::vector<TMyTRSACA609Q1OutRec2> Rows;  // the pages read so far
};

// Orders of the day; the kinds below pick unfilled orders or every order.
class TRequestTRSACA073Q2 : public TCustomTRRequest {
  public:
    TRequestTRSACA073Q2(TCustomRequestMan* AOwner, std::string AAcctNo, std::string AAcctPwd,
                        const std::string& APreNext, std::string Acncd_dtcd, std::string Aslby_dtcd,
                        std::string Aoder_no, TCustomRequestResponseEvent AResponseEvent);
    void ProcessResponse(int nRqID, const std::string& sTrCode, const std::string& sData, int nDataLength,
                         const std::string& sPreNext, const std::string& sErrorCode,
                         const std::string& sMessage, const std::string& sSplmMsg) override;
    std::string ClassName() const override { return "TRequestTRSACA073Q2"; }

    std::string AcctNo, AcctPwd;
    std::string cncd_dtcd, slby_dtcd, oder_no;
    int PageNo = 1;
    TMyTRSACA073Q2OutRecInfo Info;  // the rows of every page read so far and the last tail

  protected:
    // The request for the page after the order number AAfterOrderNo.
    virtual std::unique_ptr<TRequestTRSACA073Q2> NewFollowUp(const std::string& AAfterOrderNo) const;
    // After the last page.
    virtual void Complete() { DoResponse(); }
};

class TRequestTRSACA073Q2Miche : public TRequestTRSACA073Q2 {
  public:
    TRequestTRSACA073Q2Miche(TCustomRequestMan* AOwner, std::string AAcctNo, std::string AAcctPwd,
                             const std::string& APreNext, std::string Aoder_no,
                             TCustomRequestResponseEvent AResponseEvent);
    std::string ClassName() const override { return "TRequestTRSACA073Q2Miche"; }

  protected:
    std::unique_ptr<TRequestTRSACA073Q2> NewFollowUp(const std::string& AAfterOrderNo) const override;
    // The work list takes every row; the master list is updated from it.
    void Complete() override;
};

class TRequestTRSACA073Q2TodayTrade : public TRequestTRSACA073Q2 {
  public:
    TRequestTRSACA073Q2TodayTrade(TCustomRequestMan* AOwner, std::string AAcctNo, std::string AAcctPwd,
                                  const std::string& APreNext, std::string Aoder_no,
                                  TCustomRequestResponseEvent AResponseEvent);
    std::string ClassName() const override { return "TRequestTRSACA073Q2TodayTrade"; }

    // Brings the set of the session that asked to what the reply reported: every reported order is
    // added or announced and stamped, the others leave; then the whole set is posted with ASender.
    void FillTodayOrders(TTodayOrderItems& ASet, const void* ASender) const;

  protected:
    std::unique_ptr<TRequestTRSACA073Q2> NewFollowUp(const std::string& AAfterOrderNo) const override;
};

// Deposit and orderable cash.
class TRequesTRSACA314Q1AccInfo : public TCustomTRRequest {
  public:
    TRequesTRSACA314Q1AccInfo(TCustomRequestMan* AOwner, std::string AAccNo, std::string AAccPwd,
                              TCustomRequestResponseEvent AResponseEvent);
    void ProcessResponse(int nRqID, const std::string& sTrCode, const std::string& sData, int nDataLength,
                         const std::string& sPreNext, const std::string& sErrorCode,
                         const std::string& sMessage, const std::string& sSplmMsg) override;
    std::string ClassName() const override { return "TRequesTRSACA314Q1AccInfo"; }

    std::string AccNo, AccPwd;
};

// Realized profit and loss of a period.
class TRequestTRSACZ118Q1 : public TCustomTRRequest {
  public:
    TRequestTRSACZ118Q1(TCustomRequestMan* AOwner, const std::string& AAcctNo, const std::string& AAcctPwd,
                        TDateTime AStartDate, TDateTime AEndDate, const std::string& AItemCode,
                        TCustomRequestResponseEvent AResponseEvent);
    void ProcessResponse(int nRqID, const std::string& sTrCode, const std::string& sData, int nDataLength,
                         const std::string& sPreNext, const std::string& sErrorCode,
                         const std::string& sMessage, const std::string& sSplmMsg) override;
    std::string ClassName() const override { return "TRequestTRSACZ118Q1"; }

    TDateTime StartDate, EndDate;
};

// An order; the reply's TR names its kind ("SACA001U1" new orders, "SACA002U1" changes).
class TRequestOrder : public TCustomOrderRequest {
  public:
    using TCustomOrderRequest::TCustomOrderRequest;
    void ProcessResponse(int nRqID, const std::string& sTrCode, const std::string& sData, int nDataLength,
                         const std::string& sPreNext, const std::string& sErrorCode,
                         const std::string& sMessage, const std::string& sSplmMsg) override;
    std::string ClassName() const override { return "TRequestOrder"; }

    bool RequestAutoRefresh = false;
};

// The direct-market-access order TRs. Their input layout is unknown, so they are never valid: the
// manager completes them as failed and nothing goes out.
class TRequestTRTSTW : public TRequestOrder {
  public:
    TRequestTRTSTW(TCustomRequestMan* AOwner, std::string ATrCode,
                   TCustomRequestResponseEvent AResponseEvent);
    void ProcessResponse(int nRqID, const std::string& sTrCode, const std::string& sData, int nDataLength,
                         const std::string& sPreNext, const std::string& sErrorCode,
                         const std::string& sMessage, const std::string& sSplmMsg) override;
    std::string ClassName() const override { return "TRequestTRTSTW"; }

    std::string TRCode;
    std::string OrderNo;
};

// One stock's master data and quote.
class TRequestFID1000 : public TCustomFIDRequest {
  public:
    TRequestFID1000(TCustomRequestMan* AOwner, std::string AStockCode,
                    TCustomRequestResponseEvent AResponseEvent);
    void ProcessResponse(const std::string& sTrCode, const platform::kyobo::TFidRows& AArrData,
                         const std::string& sPreNext, const std::string& sPreNextString,
                         const std::string& sErrorCode, const std::string& sMsg) override;
    std::string ClassName() const override { return "TRequestFID1000"; }

    std::string StockCode;
};

// The stock master: RespJO gets one member per stock code.
class TRequestFID1012Master : public TCustomFIDRequest {
  public:
    TRequestFID1012Master(TCustomRequestMan* AOwner, TCustomRequestResponseEvent AResponseEvent);
    void ProcessResponse(const std::string& sTrCode, const platform::kyobo::TFidRows& AArrData,
                         const std::string& sPreNext, const std::string& sPreNextString,
                         const std::string& sErrorCode, const std::string& sMsg) override;
    std::string ClassName() const override { return "TRequestFID1012Master"; }
};

// The ranking queries: nobody reads their answer yet.
class TRequestFID1012Ranking : public TCustomFIDRequest {
  public:
    TRequestFID1012Ranking(TCustomRequestMan* AOwner, std::string AScreenNo, std::vector<std::string> AFids);
    void ProcessResponse(const std::string&, const platform::kyobo::TFidRows&, const std::string&,
                         const std::string&, const std::string&, const std::string&) override {
        DoResponse();
    }
    std::string ClassName() const override { return "TRequestFID1012Ranking"; }
};

class TRequestMan : public TCustomRequestMan {
  public:
    // The stand-in of the broker pages long lists; a list of more pages than this is cut short.
    static constexpr int kMaxPages = 50;

    void AddTRSAAAA000Q7_VerifyPwd(const std::string& AAccNo, const std::string& AAccPwd,
                                   bool AShowCorrectDialog, bool AShowIncorrectDiallog,
                                   TCustomRequestResponseEvent AResponseEvent);
    void AddTRSACA609Q1Jango(const std::string& AAcctNo, const std::string& AAcctPwd,
                             const std::string& APrevNext, const std::string& AJangoGB,
                             const std::string& ATrCode, const std::string& ACreditGB,
                             const std::string& ABuyDate, const std::string& ASeriNo,
                             TCustomRequestResponseEvent AResponseEvent);
    void AddTRSACA073Q2Miche(const std::string& AAcctNo, const std::string& AAcctPwd,
                             const std::string& APreNext, const std::string& Aoder_no,
                             TCustomRequestResponseEvent AResponseEvent);
    void AddTRSACA073Q2TodayTrade(const std::string& AAcctNo, const std::string& AAcctPwd,
                                  const std::string& APreNext, const std::string& Aoder_no,
                                  TCustomRequestResponseEvent AResponseEvent);
    void AddTRSACA073Q2(const std::string& AAcctNo, const std::string& AAcctPwd,
                        const std::string& Acncd_dtcd, const std::string& Aslby_dtcd,
                        const std::string& Aoder_no);
    void AddTRSACA314Q1AccInfo(const std::string& AAccNo, const std::string& AAccPwd,
                               TCustomRequestResponseEvent AResponseEvent);
    void AddTRSACZ118Q1(const std::string& AAcctNo, const std::string& AAcctPwd, TDateTime AStartDate,
                        TDateTime AEndDate, TCustomRequestResponseEvent AResponseEvent);
    void AddOrder(const std::string& AAcctNo, const std::string& AAcctPwd, const std::string& AStockCode,
                  int AOrderType, int AJangTimeGB, const std::string& ABidPriceCode, int ACondType, int AQty,
                  int APrice, const std::string& AOrgOrderNo, const std::string& AExtraJOText, bool AIsCredit,
                  const std::string& ACreditType, int ACreditOrderCode,
                  const std::string& ACreditLoanDateText, TCustomRequestResponseEvent AResponseEvent);
    // The direct-market-access routes: they can never go out and complete as failed.
    void AddTRTSTW00001(TCustomRequestResponseEvent AResponseEvent);
    void AddTRTSTW00002(TCustomRequestResponseEvent AResponseEvent);
    void AddTRTSTW00003(TCustomRequestResponseEvent AResponseEvent);
    void AddTRTSTW00004(TCustomRequestResponseEvent AResponseEvent);
    // Nothing for an empty code.
    void AddFID1000(const std::string& AStockCode, TCustomRequestResponseEvent AResponseEvent);
    void AddFID1012(TCustomRequestResponseEvent AResponseEvent);
    void AddFID1012ChangeRate(int ARate);
    void AddFID1012UL();
    void AddFID1012ULBreak();
    void AddFID1012VI();
    void AddFID1012ULNear(int ARate);
    // Called after every order notice; the session refreshes on its own timer instead.
    void AddRefreshTRs() {}

    // The ranking queries' inputs, for the tests.
    static std::unique_ptr<TRequestFID1012Ranking> NewFID1012ByChangeRate(int ARate, bool AIsDescending);
    static std::unique_ptr<TRequestFID1012Ranking> NewFID1012UL(bool ABreak);
    static std::unique_ptr<TRequestFID1012Ranking> NewFID1012VI();
};

}  // namespace varnok::kyobo
