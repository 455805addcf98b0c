#pragma once
// The returning forms of a record's array writers, built on its appending writer.

#include <string>

#include "foundation/JsonRW.h"

namespace varnok {

// A new array filled by one of a record's appending writers (ToJA, ToSimpleJA, ...).
template <class R>
TJson NewJA(const R& ARecord, void (R::*AWriter)(TJson&) const) {
    TJson a = TJson::array();
    (ARecord.*AWriter)(a);
    return a;
}

// Gives a record that declares "void ToJA(TJson& AJA) const" the overload ToJA(), a new array the
// caller owns, and ToJson(), its compact (or indented) text. The record adds "using TJAForm<R>::ToJA;".
template <class R>
class TJAForm {
  public:
    TJson ToJA() const {
        TJson a = TJson::array();
        static_cast<const R&>(*this).ToJA(a);
        return a;
    }
    std::string ToJson(bool ACompact = true) const {
        return ACompact ? JsonToText(ToJA()) : JsonToPrettyText(ToJA());
    }
};

}  // namespace varnok
