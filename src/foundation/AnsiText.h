#pragma once
// Bytes in the Windows "ANSI" code page of Korean systems (CP949), as the brokers' controls and the
// content server hand them over, to and from the UTF-8 text used everywhere inside.

#include <string>
#include <string_view>

namespace varnok {

// UTF-8 text of CP949 bytes. Plain ASCII is returned as it is; a byte that is not CP949 becomes the
// code page's substitute character (U+001A) and an incomplete last character is dropped, so the result
// is always valid UTF-8 whatever the input.
std::string AnsiToUtf8(std::string_view ABytes);
// CP949 bytes of UTF-8 text; a character that CP949 lacks becomes one of the code page's substitutes.
std::string Utf8ToAnsi(std::string_view AText);

}  // namespace varnok
