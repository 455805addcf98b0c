#pragma once
// The Kyobo layer's helper object: format checks of account number and password, the order inputs
// of a price kind, tick sizes and profit figures.

#include <cstdint>
#include <string>
#include <string_view>

#include "broker/OpenApiEnums.h"
#include "broker/kyobo/Chekyeols.h"
#include "broker/kyobo/KyoboCommon.h"

namespace varnok::kyobo {

// The three order inputs of the control's order call that a price kind decides.
struct TOrderElements {
    int JangTimeGb = 0;        // trading session kind
    std::string BidPriceCode;  // the broker's price code
    int CondType = 0;          // order condition
};

// The order inputs of each contract type, and back: the contract type of an order's inputs as the
// broker lists them (ctLimit for inputs no contract type has).
TOrderElements OrderElementsOf(TOrderContractType AType);
TOrderContractType OrderContractTypeOf(int AJangTimeGb, std::string_view ABidPriceCode, int ACondType);

class TKyoboHelper {
  public:
    // True when the number is 11 characters once its dashes are removed; otherwise False, with a
    // message box when AShowErrorDialog is set.
    bool CheckAccNoFormatValid(std::string_view AAccNo, bool AShowErrorDialog) const;
    // True for a password of exactly 4 characters; otherwise as above.
    bool CheckAccPwdFormatValid(std::string_view AAccPwd, bool AShowErrorDialog) const;
    bool IsAccPwdCorrect(bool AShowErrorDialog) const;
    void ShowAccPwdIncorrectMsg() const;
    void ShowAccPwdCorrectMsg() const;

    // The order inputs of a price kind named as the order screens name it; false for an unknown name,
    // the outputs untouched. IOC and FOK take the conditions 1 and 2.
    static bool GetOrderElementType(std::string_view strOrdType, int& nJangTimeGb,
                                    std::string& strBidPriceCode, int& nCondType);
    // The same of a price kind; IOC and FOK take the conditions 3 and 4 here.
    static bool GetOrderElementType(TOrderPriceType AOrderPriceType, int& nJangTimeGb,
                                    std::string& strBidPriceCode, int& nCondType);
    static int GetOrderTypeInt(TOrderType AOrderType);
    // A change code: "4", "5", "8", "B" down; "1", "2", "6", "A" up; anything else none.
    static TValueSignType GetValueSignType(std::string_view AChangeGB);
    // AComparePrice against AStdPrice.
    static TValueSignType GetValueSignType(int64_t AStdPrice, int64_t AComparePrice);
    static TValueSignType GetValueSignType(double AValue);
    static TChekyeolGb GetChekyeolGB(std::string_view AText);
    // The price step at APrice.
    static int HogaUnit(int64_t APrice, bool AIsKospi);
    static double GetProfitLossEx(int64_t ABuyAmt, int64_t ASellAmt);
    // In percent, rounded away from zero to two decimals; 0 without a buying amount.
    static double GetProfitLossRateEx(int64_t ABuyAmt, int64_t ASellAmt);
    // Today as "YYYYMMDD".
    static std::string TodayDBText();
    static std::string GetShortCode(std::string_view AFullCode);

    int AccPwdErrorCount = 0;
    bool AccPwdCorrect = false;
    std::string AccPwdErrorText;
};

TKyoboHelper& KyoboHelper();

}  // namespace varnok::kyobo
