/*
 * Turns broker text and numbers into checked values, and fills in order answers. The readers give
 * an empty optional for input they cannot accept, which leaves the fallback to the caller;
 * BrokerTimeOr is the one that logs and falls back itself. The order setters write the success
 * flag, outcome and number together so that these agree.
 */
#include "broker/BrokerValues.h"

#include <climits>
#include <string>

#include "foundation/MyDebug.h"

namespace varnok {

namespace {

bool IsDigit(char AChar) {
    return AChar >= '0' && AChar <= '9';
}

// Splits AText at ":" into at most three parts of one or two digits each; false for anything else.
bool ReadParts(std::string_view AText, int (&AParts)[3], int& ACount) {
    ACount = 0;
    int digits = 0;
    // Runs one step past the last character so that the end of the text closes a part as ":" does.
    // "9:30" gives 9 and 30 with a count of 2; "9:" fails because its last part has no digits.
    for (size_t i = 0; i <= AText.size(); ++i) {
        if (i == AText.size() || AText[i] == ':') {
            if (digits == 0) return false;
            ++ACount;
            digits = 0;
            continue;
        }
        // Checked before the digit is stored: a fourth part or a third digit never reaches the array.
        if (!IsDigit(AText[i]) || ACount >= 3 || digits >= 2) return false;
        // Builds on what the array already holds, so the caller must pass it zeroed.
        AParts[ACount] = AParts[ACount] * 10 + (AText[i] - '0');
        ++digits;
    }
    return true;
}

}  // namespace

std::optional<TDateTime> ReadBrokerTimeOfDay(std::string_view AText) {
    std::string text(AText);
    bool allDigits = !text.empty();
    for (char c : text) allDigits = allDigits && IsDigit(c);
    // "90512" is padded to "090512" and then split as "09:05:12". Digit runs of other lengths stay
    // as they are and fail in ReadParts or on the count below.
    if (allDigits && text.size() == 5) text = "0" + text;
    if (allDigits && text.size() == 6)
        text = text.substr(0, 2) + ":" + text.substr(2, 2) + ":" + text.substr(4, 2);
    int parts[3] = {0, 0, 0};
    int count = 0;
    if (!ReadParts(text, parts, count) || count < 2) return std::nullopt;
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
    // 09:00:00 is 32400 seconds, which gives 0.375 of a day.
    return (parts[0] * 3600.0 + parts[1] * 60.0 + parts[2]) / 86400.0;
}

TDateTime BrokerTimeOr(std::string_view AText, TDateTime APrevious, const char* AField) {
    if (const auto time = ReadBrokerTimeOfDay(AText)) return Today() + *time;
    MyDebug().DebugOutput("증권사시간|읽을 수 없음|%s|%s", {std::string(AField), std::string(AText)}, false,
                          true, "증권사");
    return APrevious;
}

std::optional<int64_t> BrokerPrice(int64_t AValue) {
    // The range test must come before the negation, which would overflow for the minimum int64.
    if (AValue < -kMaxBrokerPrice || AValue > kMaxBrokerPrice) return std::nullopt;
    return AValue < 0 ? -AValue : AValue;
}

std::optional<int64_t> BrokerVolume(int64_t AValue) {
    if (AValue < -kMaxBrokerVolume || AValue > kMaxBrokerVolume) return std::nullopt;
    return AValue < 0 ? -AValue : AValue;
}

std::optional<int64_t> CheckedAmount(int64_t APrice, int64_t AVolume) {
    int64_t amount = 0;
    // Both limits together still allow a product of 10^26, far beyond an int64, so the
    // multiplication itself has to be checked.
    if (__builtin_mul_overflow(APrice, AVolume, &amount)) return std::nullopt;
    return amount;
}

TDateTime TRefreshPasses::Next() {
    TDateTime t = Now();
    // If the clock stands still or is set back, the stamp moves on from the last one by
    // 1/kMsPerDay of a day until the clock has passed it.
    if (t <= FLast) t = FLast + 1.0 / kMsPerDay;
    FLast = t;
    return t;
}

std::optional<int64_t> ReadBrokerInt(std::string_view AText) {
    // Control characters count as blanks too. The unsigned cast keeps bytes above 127 from
    // comparing as negative and being trimmed.
    size_t b = 0, e = AText.size();
    while (b < e && static_cast<unsigned char>(AText[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(AText[e - 1]) <= ' ') --e;
    bool negative = false;
    // Either sign is consumed here, so a lone "-" leaves nothing to read and gives no value.
    if (b < e && (AText[b] == '+' || AText[b] == '-')) negative = AText[b++] == '-';
    if (b == e) return std::nullopt;
    int64_t value = 0;
    for (size_t i = b; i < e; ++i) {
        if (!IsDigit(AText[i])) return std::nullopt;
        value = value * 10 + (AText[i] - '0');
        // Testing after each digit keeps the value small enough that the next multiplication by 10
        // cannot overflow, however long the text is.
        if (value > kMaxBrokerVolume) return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<int32_t> ReadOrderNo(std::string_view AText) {
    size_t b = 0, e = AText.size();
    while (b < e && static_cast<unsigned char>(AText[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(AText[e - 1]) <= ' ') --e;
    if (b == e) return std::nullopt;
    int64_t value = 0;
    for (size_t i = b; i < e; ++i) {
        if (!IsDigit(AText[i])) return std::nullopt;
        value = value * 10 + (AText[i] - '0');
        // "2147483647" is accepted and "2147483648" is not; the 64-bit value has room for the
        // digit that goes over.
        if (value > INT32_MAX) return std::nullopt;
    }
    // Signs were already refused as non-digits, so this catches texts such as "0000".
    if (value <= 0) return std::nullopt;
    return static_cast<int32_t>(value);
}

void SetOrderOutcomeUnknown(TRequestOrderRespParams& AResp) {
    AResp.IsSuccess = false;
    AResp.Outcome = TOrderOutcome::ooUnknown;
    AResp.OrderNo = 0;
    AResp.ErrorMsg = kOrderOutcomeUnknownMsg;
}

void SetOrderNotSent(TRequestOrderRespParams& AResp) {
    AResp.IsSuccess = false;
    AResp.Outcome = TOrderOutcome::ooNotSent;
    AResp.OrderNo = 0;
    AResp.ErrorMsg = kOrderNotSentMsg;
}

void SetOrderAccepted(TRequestOrderRespParams& AResp, int32_t AOrderNo) {
    AResp.IsSuccess = true;
    AResp.Outcome = TOrderOutcome::ooAccepted;
    // ErrorMsg is left as the caller had it.
    AResp.OrderNo = AOrderNo;
}

}  // namespace varnok
