/*
 * Raises and logs the rejection of an item array, and filters a whole list by reading each array
 * element once on trial. The two work as a pair: only the exception type that Reject throws marks
 * an element for removal.
 */
#include "datastore/DataSetKit.h"

#include <vector>

#include "foundation/MyDebug.h"

namespace varnok::dataset {

namespace {
// Enough of an array to recognise it in the log.
constexpr size_t kLoggedTextLength = 200;
}  // namespace

void Reject(const std::string& AClassName, const TJson& AJA, const std::string& AReason) {
    std::string text = JsonToText(AJA);
    if (text.size() > kLoggedTextLength) text = text.substr(0, kLoggedTextLength) + "...";
    const std::string message = AReason + ": " + text;
    LogException(AClassName + ".ItemFromJA", message);
    throw EItemArrayRejected(message);
}

std::optional<TJson> WithoutRejected(const TJson& AJA, const std::function<void(const TJson&)>& ARead) {
    // The caller then passes the original value on unchanged.
    if (!AJA.is_array()) return std::nullopt;
    std::vector<bool> rejected(AJA.size(), false);
    bool any = false;
    for (size_t i = 0; i < AJA.size(); ++i) {
        const TJson& element = AJA[i];
        // Not tried, and so kept in the list.
        if (!element.is_array()) continue;
        try {
            ARead(element);
        } catch (const EItemArrayRejected&) {
            rejected[i] = true;
            any = true;
        } catch (...) {
            // kept: the refresh meets the same error at this element
        }
    }
    // Copying starts only now, so a list without rejects is never duplicated.
    if (!any) return std::nullopt;
    TJson accepted = TJson::array();
    for (size_t i = 0; i < AJA.size(); ++i)
        if (!rejected[i]) accepted.push_back(AJA[i]);
    return accepted;
}

}  // namespace varnok::dataset
