// The readers every broker session puts a broker's single fields through: times of day, whole numbers,
// prices and volumes with the amount of their product, and order numbers as the three brokers' replies
// carry them. The input is a list of fields, one a line. Whatever a field holds, a time that is read
// lies within the day, a record given an unreadable time keeps the one it had, a number that is read
// lies within its bounds, an amount never wraps, and an order number that is read is above zero.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzKit.h"
#include "broker/BrokerValues.h"
#include "broker/CheItems.h"
#include "broker/kiwoom/KHValues.h"
#include "broker/kyobo/KyoboTypes.h"
#include "broker/vuzizu/Requests.h"

using namespace varnok;

namespace {

std::vector<std::string_view> Lines(std::string_view AText) {
    std::vector<std::string_view> lines;
    size_t from = 0;
    while (from <= AText.size()) {
        const size_t end = std::min(AText.find('\n', from), AText.size());
        lines.push_back(AText.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

void CheckField(std::string_view AField, TDateTime APrevious) {
    if (const auto time = ReadBrokerTimeOfDay(AField))
        fuzz::Require(*time >= 0 && *time < 1, "a time of day outside the day");
    const TDateTime che = TCheItem::StrToCheTime(std::string(AField), APrevious);
    fuzz::Require(std::isfinite(che), "a tick time that is not finite");
    fuzz::Require(ReadBrokerTimeOfDay(AField).has_value() || che == APrevious,
                  "an unreadable tick time that does not keep the previous one");

    if (const auto n = ReadBrokerInt(AField))
        fuzz::Require(*n >= -kMaxBrokerVolume && *n <= kMaxBrokerVolume, "a whole number beyond its bounds");
    if (const auto no = ReadOrderNo(AField)) fuzz::Require(*no > 0, "an order number of zero or below");
    fuzz::Require(vuzizu::TRequest::GetOrderNoFromRespMsg(std::string(AField)) >= 0,
                  "a negative order number from a reply's text");
    const int32_t kyoboNo = kyobo::ReadOrderReplyNo("SACA001U1", AField);
    fuzz::Require(kyoboNo == -1 || kyoboNo > 0, "an order number of zero from an order reply");

    // A price and a volume as the Kiwoom layer reads its texts; their product only when it fits.
    const int64_t raw = kiwoom::IntOfText(std::string(AField));
    const auto price = BrokerPrice(raw);
    const auto volume = BrokerVolume(raw);
    if (price) fuzz::Require(*price >= 0 && *price <= kMaxBrokerPrice, "a price beyond its bounds");
    if (price && volume) {
        if (const auto amount = CheckedAmount(*volume, *price))
            fuzz::Require(*amount >= 0, "an amount that wrapped");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup([] {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    const std::string bytes = fuzz::Text(AData, ASize);
    const TDateTime previous = EncodeDateTime(2024, 3, 5, 9, 1, 2);
    for (const std::string_view field : Lines(bytes)) CheckField(field, previous);
    return 0;
}
