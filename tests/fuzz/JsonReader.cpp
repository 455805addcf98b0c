// Any text, read by the quick JSON reader and by the general parser side by side: where the quick reader
// takes a text, the general parser must take it too and build the same document, kind for kind (an
// unsigned number is not a signed one, 1 is not 1.0), members in the same order; and the one reader
// every frame and file goes through must give that document, or refuse the text, also when it reads the
// text into the document of the text before.
#include <cstring>

#include "FuzzKit.h"
#include "foundation/JsonQuick.h"

using namespace varnok;

namespace {

bool SameDocument(const TJson& A, const TJson& B) {
    if (A.type() != B.type()) return false;
    switch (A.type()) {
        case TJson::value_t::array: {
            if (A.size() != B.size()) return false;
            for (size_t i = 0; i < A.size(); ++i)
                if (!SameDocument(A[i], B[i])) return false;
            return true;
        }
        case TJson::value_t::object: {
            if (A.size() != B.size()) return false;
            for (auto a = A.begin(), b = B.begin(); a != A.end(); ++a, ++b)
                if (a.key() != b.key() || !SameDocument(a.value(), b.value())) return false;
            return true;
        }
        case TJson::value_t::number_float: {
            // Bit for bit: -0.0 is not 0.0.
            const double x = A.get<double>(), y = B.get<double>();
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        default:
            return A == B;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup([] {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    const std::string text = fuzz::Text(AData, ASize);
    TJson quick;
    const bool quickRead = ParseJsonQuick(text, quick);
    const TJson general = TJson::parse(text, nullptr, false);
    if (quickRead) {
        fuzz::Require(!general.is_discarded(), "the quick reader took a text the general parser refuses");
        fuzz::Require(SameDocument(quick, general), "the quick reader built another document");
    }
    bool read = true;
    TJson one;
    try {
        one = ParseJson(text);
    } catch (const EJsonConversion&) {
        read = false;
    }
    if (read) {
        fuzz::Require(!general.is_discarded(), "ParseJson took a text the general parser refuses");
        fuzz::Require(SameDocument(one, general), "ParseJson built another document");
    }
    const TJson tried = TryParseJson(text);
    fuzz::Require(tried.is_discarded() != read, "TryParseJson and ParseJson disagree");
    // Read into the document of the text before, as a broker link reads its stream: the same document or
    // the same refusal, whatever the earlier document held, and null after a refusal.
    static TJson previous;
    bool into = true;
    try {
        ParseJsonInto(text, previous);
    } catch (const EJsonConversion&) {
        into = false;
    }
    fuzz::Require(into == read, "ParseJsonInto and ParseJson disagree");
    if (into) {
        fuzz::Require(SameDocument(previous, one), "ParseJsonInto built another document");
    } else {
        fuzz::Require(previous.is_null(), "ParseJsonInto left a value after a refusal");
    }
    return 0;
}
