#pragma once
// How the Kiwoom layer reads the values its replies and notices carry: numbers may come as numbers or
// as the control's texts (blanks, a "+" sign, leading zeros); anything that is no number reads 0.

#include <cstdint>
#include <string>

#include "foundation/JsonRW.h"

namespace varnok::kiwoom {

int64_t IntOfText(const std::string& AText);
double FloatOfText(const std::string& AText);

// The member AKey of an object: as a whole number, a number, or trimmed text (a number as its JSON
// text); 0 or empty when missing.
int64_t JsonInt(const TJson& AJO, const std::string& AKey);
double JsonFloat(const TJson& AJO, const std::string& AKey);
std::string JsonText(const TJson& AJO, const std::string& AKey);
// The same for a notice's FID.
inline int64_t FidInt(const TJson& AJO, int AFid) {
    return JsonInt(AJO, std::to_string(AFid));
}
inline double FidFloat(const TJson& AJO, int AFid) {
    return JsonFloat(AJO, std::to_string(AFid));
}
inline std::string FidText(const TJson& AJO, int AFid) {
    return JsonText(AJO, std::to_string(AFid));
}

}  // namespace varnok::kiwoom
