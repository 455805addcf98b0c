#pragma once
// Small routines many layers share: a delayed call on the main loop, opening an address with the
// desktop, GUID texts, cutting numbers to decimals, amounts in Korean number units, date-time texts.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "foundation/Core.h"
#include "foundation/InstalledHook.h"

class QObject;

namespace varnok {

// Runs AProc on the main loop (the thread of the QCoreApplication) about AInterval ms later; returns at
// once, from any thread. An empty AProc does nothing. An exception AProc raises is logged
// ("AsyncCallEx|Exception=<message>") and goes no further.
void AsyncCallEx(int AInterval, std::function<void()> AProc);
// The same, skipped when AContext is destroyed before the time comes.
void AsyncCallEx(int AInterval, QObject* AContext, std::function<void()> AProc);
// The same, skipped when ATarget has expired by then; the target is kept alive while AProc runs.
void AsyncCallEx(int AInterval, std::weak_ptr<const void> ATarget, std::function<void()> AProc);

// Opens a web address or a file with the desktop's handler (xdg-open). Failures are logged, not raised.
void ShellOpen(const std::string& AText);
// Puts AHandler in the desktop's place for ShellOpen (tests record the addresses); an empty handler
// puts the desktop back. Main thread only.
void SetShellOpenHandler(std::function<void(const std::string& AText)> AHandler);
struct TDesktopShellOpen {
    static constexpr char kHookName[] = "shell opener";
    void operator()(const std::string& AText) const;
};
using TShellOpenHook = THook<std::function<void(const std::string&)>, TDesktopShellOpen>;

// A new GUID as 38 characters: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::string NewGuidText();

// AValue cut toward zero to ADigits decimals. The cut is made on the decimal value the number stands
// for, so 0.29 stays 0.29 although 0.29 * 100 is 28.999999999999996 in binary. Raises
// std::overflow_error when AValue * 10^ADigits is beyond the 64-bit integer range.
double TruncToDigits(double AValue, int ADigits);

// AValue in groups of four digits with the unit words 만, 억, 조, 경 ("1조2,345억"), leaving out the groups
// below AMinUnit and groups that are 0; ASuffix follows a non-empty text, "-" leads a negative one.
std::string FormatKorUnitNumber(int64_t AValue, int AMinUnit, const std::string& ASuffix);
std::string FormatKorUnitNumber(uint64_t AValue, int AMinUnit, const std::string& ASuffix);
template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, int64_t> && !std::is_same_v<I, uint64_t>) std::string
    FormatKorUnitNumber(I AValue, int AMinUnit, const std::string& ASuffix) {
    if constexpr (std::is_signed_v<I>)
        return FormatKorUnitNumber(static_cast<int64_t>(AValue), AMinUnit, ASuffix);
    else
        return FormatKorUnitNumber(static_cast<uint64_t>(AValue), AMinUnit, ASuffix);
}

// "YYYY-MM-DD HH:NN:SS.zzz" with AWithMs, else "YYYY-MM-DD HH:NN:SS".
std::string DateTimeToText(TDateTime AValue, bool AWithMs);

// "/" for the empty text; AText when it ends with "/"; else AText + "/".
std::string IncludeTrailingSlash(const std::string& AText);

}  // namespace varnok
