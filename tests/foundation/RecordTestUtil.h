#pragma once
// Helpers of the record tests: JSON from text and the kinds of an array's elements.

#include <string>

#include "foundation/JsonRW.h"
#include "kit/Kit.h"

namespace varnok::recordtest {

using testkit::J;

// One letter per element: i integer, u unsigned integer, f floating-point number, s text, a array.
inline std::string Kinds(const TJson& AJA) {
    std::string k;
    for (const auto& e : AJA) {
        if (e.is_number_unsigned())
            k += 'u';
        else if (e.is_number_integer())
            k += 'i';
        else if (e.is_number_float())
            k += 'f';
        else if (e.is_string())
            k += 's';
        else if (e.is_array())
            k += 'a';
        else
            k += '?';
    }
    return k;
}

}  // namespace varnok::recordtest
