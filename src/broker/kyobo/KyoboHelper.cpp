/*
 * Translates between order price kinds and the inputs of the order call, checks account number and
 * password formats, and works out price steps and profit figures. One constant table holds the
 * inputs of each price kind; the lookups by name, by price type, by contract type and back again
 * all read it, so an edited row reaches them together. The password messages and IsAccPwdCorrect
 * depend on the error count and flag kept in the helper object, which nothing here sets, while the
 * static methods keep no state between calls.
 */
#include "broker/kyobo/KyoboHelper.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "broker/kyobo/RecordKit.h"
#include "foundation/Core.h"
#include "foundation/MessageDialogs.h"
#include "foundation/ProcessContext.h"

namespace varnok::kyobo {

namespace {

void ShowInformation(const std::string& AMsg) {
    if (IMessageDialogs* dialogs = MyMessageDlg()) {
        dialogs->MessageDlg(AMsg, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0, TMsgDlgBtn::mbOK);
    }
}

struct TOrderElementRow {
    std::string_view Name;
    TOrderPriceType PriceType;
    int JangTimeGb;
    std::string_view BidPriceCode;
    int CondByName;
    int CondByType;
};

// The price kinds as the order screens name them and as the layer numbers them, with the inputs of
// the order call. The two forms differ only in the condition of IOC and FOK orders. The rows are in
// the order of TOrderContractType too, whose orders take the conditions of the named form.
constexpr std::array<TOrderElementRow, 14> kOrderElements{{
    {"지정가", TOrderPriceType::opLimit, 1, "2", 0, 0},
    {"시장가", TOrderPriceType::opMarket, 1, "1", 0, 0},
    {"조건부지정가", TOrderPriceType::opLimitCond, 1, "I", 0, 0},
    {"최유리지정가", TOrderPriceType::opLimitBB, 1, "X", 0, 0},
    {"최우선지정가", TOrderPriceType::opLimitBO, 1, "Y", 0, 0},
    {"지정가(IOC)", TOrderPriceType::opLimitIOC, 1, "2", 1, 3},
    {"시장가(IOC)", TOrderPriceType::opMarketIOC, 1, "1", 1, 3},
    {"최유리(IOC)", TOrderPriceType::opBBIOC, 1, "X", 1, 3},
    {"지정가(FOK)", TOrderPriceType::opLimitFOK, 1, "2", 2, 4},
    {"시장가(FOK)", TOrderPriceType::opMarketFOK, 1, "1", 2, 4},
    {"최유리(FOK)", TOrderPriceType::opBBFOK, 1, "X", 2, 4},
    {"장전시간외", TOrderPriceType::opBeforOpen, 2, "2", 0, 0},
    {"장후시간외", TOrderPriceType::opAfterClose, 3, "2", 0, 0},
    {"시간외단일가", TOrderPriceType::opAtferClosedFixedPrice, 4, "2", 0, 0},
}};

// A row's index serves as its contract type's value, so a missing row must stop the build. Two
// swapped rows still compile, and orders would then go out with another kind's inputs.
static_assert(kOrderElements.size() == static_cast<size_t>(TOrderContractType::ctAfterClosed2) + 1);

}  // namespace

TOrderElements OrderElementsOf(TOrderContractType AType) {
    const size_t i = static_cast<size_t>(AType);
    // A value outside the table falls back to row 0, the plain limit order with 1, "2" and 0,
    // instead of reading past the end.
    const TOrderElementRow& row = kOrderElements[i < kOrderElements.size() ? i : 0];
    return {row.JangTimeGb, std::string(row.BidPriceCode), row.CondByName};
}

TOrderContractType OrderContractTypeOf(int AJangTimeGb, std::string_view ABidPriceCode, int ACondType) {
    // All three inputs are compared, as no single one tells the kinds apart: 1, "X" and 2 stop at
    // row 10. The condition is matched against CondByName, so the 4 that the price type form gives
    // for that same order finds no row and ends in ctLimit.
    for (size_t i = 0; i < kOrderElements.size(); ++i) {
        const TOrderElementRow& row = kOrderElements[i];
        if (row.JangTimeGb == AJangTimeGb && row.BidPriceCode == ABidPriceCode && row.CondByName == ACondType)
            return static_cast<TOrderContractType>(i);
    }
    return TOrderContractType::ctLimit;
}

bool TKyoboHelper::CheckAccNoFormatValid(std::string_view AAccNo, bool AShowErrorDialog) const {
    // Letters and spaces count as well, so this proves the length and not that the text is a
    // number. An empty text counts 0 and fails.
    const auto digits = std::count_if(AAccNo.begin(), AAccNo.end(), [](char c) { return c != '-'; });
    if (digits == 11) return true;
    if (AShowErrorDialog) ShowInformation("선택된 계좌 번호가 없습니다. 계좌 번호를 다시 확인하십시오");
    return false;
}

bool TKyoboHelper::CheckAccPwdFormatValid(std::string_view AAccPwd, bool AShowErrorDialog) const {
    if (AAccPwd.size() == 4) return true;
    if (AShowErrorDialog) ShowInformation("계좌 비밀번호를 다시 확인하십시오");
    return false;
}

bool TKyoboHelper::IsAccPwdCorrect(bool AShowErrorDialog) const {
    if (!AccPwdCorrect && AShowErrorDialog) ShowAccPwdIncorrectMsg();
    return AccPwdCorrect;
}

void TKyoboHelper::ShowAccPwdIncorrectMsg() const {
    ShowInformation("계좌 비밀번호가 맞지 않습니다.(" + std::to_string(AccPwdErrorCount) +
                    "회 오류)\r\n계좌 비밀번호를 확인하여 주십시오.");
}

void TKyoboHelper::ShowAccPwdCorrectMsg() const {
    if (IMessageDialogs* dialogs = MyMessageDlg()) {
        dialogs->MessageDlg("계좌 비밀번호가 확인되었습니다.", "알림", 2000);
    }
}

bool TKyoboHelper::GetOrderElementType(std::string_view strOrdType, int& nJangTimeGb,
                                       std::string& strBidPriceCode, int& nCondType) {
    for (const TOrderElementRow& row : kOrderElements) {
        if (row.Name != strOrdType) continue;
        nJangTimeGb = row.JangTimeGb;
        strBidPriceCode = row.BidPriceCode;
        nCondType = row.CondByName;
        return true;
    }
    return false;
}

bool TKyoboHelper::GetOrderElementType(TOrderPriceType AOrderPriceType, int& nJangTimeGb,
                                       std::string& strBidPriceCode, int& nCondType) {
    // The IOC limit order gives condition 3 here but 1 in the form by name. The outputs are
    // written only on a match, so a caller that ignores a false result goes on with its old
    // values.
    for (const TOrderElementRow& row : kOrderElements) {
        if (row.PriceType != AOrderPriceType) continue;
        nJangTimeGb = row.JangTimeGb;
        strBidPriceCode = row.BidPriceCode;
        nCondType = row.CondByType;
        return true;
    }
    return false;
}

int TKyoboHelper::GetOrderTypeInt(TOrderType AOrderType) {
    switch (AOrderType) {
        case TOrderType::otSell:
            return 1;
        case TOrderType::otBuy:
            return 2;
        case TOrderType::otModify:
            return 3;
        case TOrderType::otCancel:
            return 4;
        default:
            return 0;
    }
}

TValueSignType TKyoboHelper::GetValueSignType(std::string_view AChangeGB) {
    if (AChangeGB == "4" || AChangeGB == "5" || AChangeGB == "8" || AChangeGB == "B") {
        return TValueSignType::vsDown;
    }
    if (AChangeGB == "1" || AChangeGB == "2" || AChangeGB == "6" || AChangeGB == "A") {
        return TValueSignType::vsUp;
    }
    return TValueSignType::vsNone;
}

TValueSignType TKyoboHelper::GetValueSignType(int64_t AStdPrice, int64_t AComparePrice) {
    if (AComparePrice < AStdPrice) return TValueSignType::vsDown;
    if (AComparePrice > AStdPrice) return TValueSignType::vsUp;
    return TValueSignType::vsNone;
}

TValueSignType TKyoboHelper::GetValueSignType(double AValue) {
    // NaN fails both comparisons and comes out as vsNone, like zero.
    if (AValue > 0) return TValueSignType::vsUp;
    if (AValue < 0) return TValueSignType::vsDown;
    return TValueSignType::vsNone;
}

TChekyeolGb TKyoboHelper::GetChekyeolGB(std::string_view AText) {
    switch (GetValueSignType(AText)) {
        case TValueSignType::vsDown:
            return TChekyeolGb::cgSell;
        case TValueSignType::vsUp:
            return TChekyeolGb::cgBuy;
        default:
            return TChekyeolGb::cgNone;
    }
}

int TKyoboHelper::HogaUnit(int64_t APrice, bool AIsKospi) {
    // Each limit already belongs to the next step, so 5000 gives 10. Without AIsKospi the step
    // stops growing at 100: a price of 100000 gives 500 with it and 100 without. Zero and negative
    // prices give 1.
    if (APrice < 1000) return 1;
    if (APrice < 5000) return 5;
    if (APrice < 10000) return 10;
    if (APrice < 50000) return 50;
    if (!AIsKospi || APrice < 100000) return 100;
    if (APrice < 500000) return 500;
    return 1000;
}

double TKyoboHelper::GetProfitLossEx(int64_t ABuyAmt, int64_t ASellAmt) {
    return static_cast<double>(ASellAmt) - static_cast<double>(ABuyAmt);
}

double TKyoboHelper::GetProfitLossRateEx(int64_t ABuyAmt, int64_t ASellAmt) {
    if (ABuyAmt <= 0) return 0;
    // The rate in hundredths of a percent, rounded up in size, counted exactly: a rate such as 7 %
    // must not come out as 7.01 through the rounding of a binary fraction.
    const __int128 change = static_cast<__int128>(ASellAmt) - ABuyAmt;
    // With the sign set aside, adding ABuyAmt - 1 rounds gains and losses alike. Buying at 300 and
    // selling at 301 gives (10000 + 299) / 300 = 34, so 0.34; buying at 3 and selling at 2 gives
    // 10002 / 3 = 3334, so -33.34. The product can exceed 64 bits, hence the wider type.
    const __int128 size = change < 0 ? -change : change;
    const __int128 hundredths = (size * 10000 + ABuyAmt - 1) / ABuyAmt;
    const double rate = static_cast<double>(hundredths) / 100.0;
    return change < 0 ? -rate : rate;
}

std::string TKyoboHelper::TodayDBText() {
    const TDateTimeParts d = DecodeDateTime(Today());
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", d.Year, d.Month, d.Day);
    return text;
}

std::string TKyoboHelper::GetShortCode(std::string_view AFullCode) {
    return ShortCode(AFullCode);
}

TKyoboHelper& KyoboHelper() {
    return ContextOwned<TKyoboHelper>();
}

}  // namespace varnok::kyobo
