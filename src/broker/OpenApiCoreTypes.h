#pragma once
// The small records that travel between the trading screens, the broker-neutral core and the broker
// implementations: an order request, a real-time order notice, the market timetable, an account
// password check, a line for the trading message area, the login records and the order answer.

#include <cstdint>
#include <string>

#include "broker/OpenApiEnums.h"
#include "foundation/Core.h"

namespace varnok {

enum class TMyCheItemType : uint8_t { mcNone, mcRequest, mcConfirm, mcChekyeol };

// One order request: a new order (otBuy, otSell) or a change of an existing one (otModify, otCancel).
struct TOrderParams {
    std::string ItemCode;
    std::string ItemName;
    openapi::TOrderType OrderType = openapi::TOrderType::otNone;
    TOrderContractType OrderContractType = TOrderContractType::ctLimit;
    int64_t OrderPrice = 0;
    int64_t OrderQty = 0;
    // For a modification or cancellation: the side and number of the order being changed.
    openapi::TOrderType OrgOrderType = openapi::TOrderType::otNone;
    int32_t ModCancelOrderNo = 0;
    // Only part of the remaining quantity is meant.
    bool ModCancelIsPartQty = false;
    TMoneyType MoneyType = TMoneyType::mCash;
    // The loan that identifies a credit holding being sold; 0 otherwise.
    TDateTime LoanDate = 0;
    // Further broker-specific parameters as JSON text.
    std::string ExtraJsonText;
    // The account the order goes out on, with that account's password; empty: the session's default
    // account. Two order screens may show two accounts at once, and each order must leave on its own.
    std::string AcctNo;

    static TOrderParams Create(std::string AItemCode, std::string AItemName, openapi::TOrderType AOrderType,
                               TOrderContractType AOrderContractType, int64_t AOrderPrice, int64_t AOrderQty,
                               openapi::TOrderType AOrgOrderType = openapi::TOrderType::otNone,
                               int32_t AModCancelOrderNo = 0, TMoneyType AMoneyType = TMoneyType::mCash,
                               TDateTime ALoanDate = 0, std::string AExJsonText = "",
                               bool AModCancelIsPartQty = false);

    // "YYYYMMDD" of the loan date; empty without one.
    std::string LoanDateText() const;
};

// A real-time order notice of a broker: accepted, confirmed or executed.
struct TRTOrderData {
    std::string AcctNo;
    std::string ItemCode;
    std::string ItemName;
    TRTOrderStatus OrderStatus = TRTOrderStatus::rosRequest;
    int32_t OrderNo = 0;
    int32_t OrgOrderNo = 0;
    openapi::TOrderType OrderType = openapi::TOrderType::otNone;
    TOrderContractType OrderContractType = TOrderContractType::ctLimit;
    openapi::TOrderType OrgOrderType = openapi::TOrderType::otNone;
    int64_t OrderPrice = 0;
    int64_t OrderQty = 0;
    TDateTime Time = 0;  // as the broker reports it
    int32_t CheNo = 0;
    int64_t ChePrice = 0;
    int64_t CheQty = 0;
    TDateTime TimeLocal = 0;  // local time of receipt
    TMoneyType MoneyType = TMoneyType::mCash;
    TDateTime LoanDate = 0;

    // The execution counted as a buy (or a sell): a new order of that side, or a modification of one.
    // A cancellation executes nothing.
    int64_t BuyChePrice() const { return IsSide(openapi::TOrderType::otBuy) ? ChePrice : 0; }
    int64_t BuyCheQty() const { return IsSide(openapi::TOrderType::otBuy) ? CheQty : 0; }
    int64_t SellChePrice() const { return IsSide(openapi::TOrderType::otSell) ? ChePrice : 0; }
    int64_t SellCheQty() const { return IsSide(openapi::TOrderType::otSell) ? CheQty : 0; }

  private:
    bool IsSide(openapi::TOrderType ASide) const {
        return OrderType == ASide || (OrderType == openapi::TOrderType::otModify && OrgOrderType == ASide);
    }
};

// The local market timetable, six times of day.
struct TMarketTimes {
    TDateTime OpenTime = 0;
    TDateTime DongsiHogaTime = 0;  // start of the closing call auction
    TDateTime CloseTime = 0;
    TDateTime Close1Time = 0;  // after-hours trading at the closing price
    TDateTime Close2Time = 0;  // after-hours single-price trading
    TDateTime CloseDayTime = 0;

    static TMarketTimes Create(TDateTime AOpenTime, TDateTime ADonsiHogaTime, TDateTime ACloseTime,
                               TDateTime AClose1Time, TDateTime AClose2Time, TDateTime ACloseDayTime) {
        return {AOpenTime, ADonsiHogaTime, ACloseTime, AClose1Time, AClose2Time, ACloseDayTime};
    }
};

struct TAcctPwdInParams {
    std::string AcctNo;
    std::string AcctPwd;
    bool ShowCorrectPwdDialog = false;
    bool ShowIncorrectPwdDialog = false;
};

struct TAcctPwdOutParams {
    TAcctPwdInParams InParams;
    bool IsVerified = false;
    int32_t ErrCount = 0;  // wrong attempts the broker counts
    int32_t ErrCode = 0;
};

// One line of the trading message area.
struct TDisplayLog {
    std::string Text;
    std::string ErrorText;
    bool IsError = false;
    // The account the words are of; empty for words of no one account.
    std::string AcctNo;

    static TDisplayLog Create(std::string AText, bool AIsError = false, std::string AErrorText = "") {
        return {std::move(AText), std::move(AErrorText), AIsError};
    }
    // Text and error text with one blank between, trimmed.
    std::string FinalMsg() const;
    // Publishes the line on the broker hub as TOpenApiEvent<TDisplayLog>.
    void Post() const;
    static void Post(std::string AText, bool AIsError = false, std::string AErrorText = "");
};

// --- login and order answer ---

struct TLoginInfo {
    std::string UserId;
    std::string UserPwd;
    std::string CertPwd;
    TOpenApiServerType ServerType = TOpenApiServerType::stNone;
    bool IsAutoLoginByUI = false;  // the broker's own login window is filled in automatically
    bool CertLoginEnabled = false;
    bool ForceRealServer = false;

    static TLoginInfo Create(std::string AUserId, std::string AUserPwd, std::string ACertPwd,
                             TOpenApiServerType AServerType, bool AIsAutoLoginByUI, bool ACertLoginEnabled,
                             bool AForceRealServer) {
        return {std::move(AUserId), std::move(AUserPwd), std::move(ACertPwd), AServerType,
                AIsAutoLoginByUI,   ACertLoginEnabled,   AForceRealServer};
    }
};

// The user as the broker's login reports it.
struct THTSLoginInfo {
    std::string UserId;
    std::string UserName;
};

namespace openapi {
// The outcome of a broker login.
struct TLoginResult {
    bool IsSuccess = false;
    int32_t ErrorCode = 0;
    std::string ErrorMsg;
};
}  // namespace openapi

// What became of an order request, as far as the session can tell. A screen may offer to send again
// only what was never sent; an order whose outcome is unknown may be live at the exchange.
enum class TOrderOutcome {
    ooAccepted,  // the broker took it and gave a readable order number
    ooRefused,   // the broker or the exchange refused it with a reason
    ooNotSent,   // it never left the session (queued when the link dropped, link down, session freed)
    ooUnknown,   // it was sent but no readable answer came: check the order list
};

// The texts the user reads for the two outcomes that are not the broker's own words.
inline constexpr const char* kOrderOutcomeUnknownMsg =
    "주문에 대한 응답을 받지 못해 결과를 알 수 없습니다. 주문내역을 확인하십시오.";
inline constexpr const char* kOrderNotSentMsg = "연결이 끊어져 주문이 전송되지 않았습니다.";
inline constexpr const char* kOrderAcctNotVerifiedMsg =
    "계좌 비밀번호가 확인되지 않아 주문이 전송되지 않았습니다. 계좌 비밀번호를 입력하십시오.";

// The broker's answer to an order request.
struct TRequestOrderRespParams {
    bool IsSuccess = false;
    // Kept in step with IsSuccess: ooAccepted exactly when IsSuccess.
    TOrderOutcome Outcome = TOrderOutcome::ooRefused;
    int32_t OrderNo = 0;
    std::string Msg;
    int32_t ErrorCode = 0;
    std::string ErrorCodeText;
    std::string ErrorMsg;
    std::string ErrorMsg2;

    // Msg when it succeeded; otherwise Msg, ErrorMsg and ErrorMsg2 joined by blanks; trimmed.
    std::string FinalMsg() const;
};

struct TOpenApiOptions {
    bool IncludeFee = true;
    bool BlockDealHogaEnabled = false;
};

// Text without leading and trailing blanks and control characters.
std::string TrimText(const std::string& AText);

}  // namespace varnok
