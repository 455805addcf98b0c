#pragma once
// What a log line shows of a text it did not make: a bounded head that ends on a character boundary
// and is UTF-8 whatever the text was.

#include <cstddef>
#include <string>
#include <string_view>

namespace varnok {

// The length of AText's longest head of at most ALimit bytes that does not end inside a UTF-8
// character (AText's size when it is no longer than ALimit).
size_t Utf8HeadLength(std::string_view AText, size_t ALimit);

// A log line's view of a text from outside (a setting, a user id, a server's answer): at most
// AMaxChars bytes of it, ending on a character boundary and in "..." when cut; bytes that are not
// UTF-8 show as U+FFFD, control characters as JSON escapes.
std::string TextExcerpt(std::string_view AText, size_t AMaxChars = 300);

// How much of an exception's message a log line shows: enough for any message of ours, bounded for
// those that quote what they read from outside.
constexpr size_t kExceptionExcerptChars = 2000;
// How much of a frame from outside a log line shows when it tells why the frame was dropped.
constexpr size_t kFrameExcerptChars = 200;

}  // namespace varnok
