#include "datastore/DaySeries.h"

#include "foundation/MessageManager.h"

namespace varnok::series {

bool SameTextAscii(const std::string& A, const std::string& B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i) {
        char a = A[i], b = B[i];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
        if (a != b) return false;
    }
    return true;
}

void SendNewestDay(int ADataId, const std::string& ACode, const TJson& ADayJA) {
    TMessageManager& manager = TMessageManager::DefaultManager();
    manager.SendMessage<TNewestDayMessage>(&manager, TNewestDayMessage(ADataId, ACode, ADayJA));
}

void RequireArray(const TJson& AValue) {
    if (!AValue.is_array())
        throw EJsonConversion(std::string("JSON: cannot read ") + AValue.type_name() + " as an array");
}

bool Appendable(TJson& AJA) {
    if (AJA.is_null()) AJA = TJson::array();
    return AJA.is_array();
}

}  // namespace varnok::series
