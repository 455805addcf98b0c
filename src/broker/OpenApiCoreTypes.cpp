/*
 * Builds order requests and turns broker answers and log lines into the text a user reads. Both
 * FinalMsg methods rest on JoinOnce, which in turn relies on TrimText, so a change in trimming
 * also changes which parts count as repeats. The static Post fills a TDisplayLog and hands it to
 * the member Post, which publishes it through OpenApiEvents.
 */
#include "broker/OpenApiCoreTypes.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "foundation/JsonUtil.h"
#include "foundation/OpenApiEvents.h"

namespace varnok {

std::string TrimText(const std::string& AText) {
    // The casts keep bytes of 0x80 and above, as in UTF-8 Korean text, from comparing as negative
    // and being cut as blanks. All-blank input gives an empty string.
    size_t b = 0, e = AText.size();
    while (b < e && static_cast<unsigned char>(AText[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(AText[e - 1]) <= ' ') --e;
    return AText.substr(b, e - b);
}

TOrderParams TOrderParams::Create(std::string AItemCode, std::string AItemName,
                                  openapi::TOrderType AOrderType, TOrderContractType AOrderContractType,
                                  int64_t AOrderPrice, int64_t AOrderQty, openapi::TOrderType AOrgOrderType,
                                  int32_t AModCancelOrderNo, TMoneyType AMoneyType, TDateTime ALoanDate,
                                  std::string AExJsonText, bool AModCancelIsPartQty) {
    // AcctNo is no parameter and stays empty, meaning the default account; set it afterwards for
    // another.
    TOrderParams p;
    p.ItemCode = std::move(AItemCode);
    p.ItemName = std::move(AItemName);
    p.OrderType = AOrderType;
    p.OrderContractType = AOrderContractType;
    p.OrderPrice = AOrderPrice;
    p.OrderQty = AOrderQty;
    p.OrgOrderType = AOrgOrderType;
    p.ModCancelOrderNo = AModCancelOrderNo;
    p.ModCancelIsPartQty = AModCancelIsPartQty;
    p.MoneyType = AMoneyType;
    p.LoanDate = ALoanDate;
    p.ExtraJsonText = std::move(AExJsonText);
    return p;
}

std::string TOrderParams::LoanDateText() const {
    return LoanDate > 0 ? DateToText(LoanDate, false) : std::string();
}

namespace {

// The parts joined by single blanks, each said once: a broker often repeats its message as the error
// text, and the user should not read the same sentence twice.
std::string JoinOnce(std::initializer_list<const std::string*> AParts) {
    std::vector<std::string> said;
    std::string text;
    for (const std::string* part : AParts) {
        const std::string p = TrimText(*part);
        // Whole trimmed parts are compared exactly: "Denied", " Denied " and "No funds" give
        // "Denied No funds".
        if (p.empty() || std::find(said.begin(), said.end(), p) != said.end()) continue;
        said.push_back(p);
        text += text.empty() ? p : " " + p;
    }
    return text;
}

}  // namespace

std::string TDisplayLog::FinalMsg() const {
    return JoinOnce({&Text, &ErrorText});
}

void TDisplayLog::Post() const {
    OpenApiEvents().Post(nullptr, *this);
}

void TDisplayLog::Post(std::string AText, bool AIsError, std::string AErrorText) {
    Create(std::move(AText), AIsError, std::move(AErrorText)).Post();
}

std::string TRequestOrderRespParams::FinalMsg() const {
    // On success the error texts are left out, even when filled.
    if (IsSuccess) return TrimText(Msg);
    return JoinOnce({&Msg, &ErrorMsg, &ErrorMsg2});
}

}  // namespace varnok
