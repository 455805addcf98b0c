#pragma once
// Enumerations travel as their ordinals in frames and files. An ordinal from outside never indexes a
// table or becomes a value the type does not have: it maps to the type's "none" value.

#include <cstddef>
#include <cstdint>

namespace varnok {

// Specialised for every enumeration that is read from an ordinal: its "none" value and its last value
// (values run from 0 to Last without gaps).
template <class E>
struct TEnumRange;

template <class E>
constexpr int Ord(E AValue) {
    return static_cast<int>(AValue);
}

// False for an ordinal outside the type.
template <class E>
bool TryEnumFromOrdinal(int64_t AOrdinal, E& AResult) {
    if (AOrdinal < 0 || AOrdinal > Ord(TEnumRange<E>::Last)) return false;
    AResult = static_cast<E>(AOrdinal);
    return true;
}

// The value of an ordinal; the type's none value for an ordinal outside it.
template <class E>
E EnumFromOrdinal(int64_t AOrdinal) {
    E result = TEnumRange<E>::None;
    TryEnumFromOrdinal(AOrdinal, result);
    return result;
}

// The entry of a text table for a value; the empty text for a value outside the table.
template <class E, size_t N>
const char* EnumText(E AValue, const char* const (&ATexts)[N]) {
    const int i = Ord(AValue);
    return i >= 0 && static_cast<size_t>(i) < N ? ATexts[i] : "";
}

}  // namespace varnok
