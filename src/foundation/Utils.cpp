/*
 * Delays calls onto the main loop, hands addresses to the desktop and turns numbers and times into
 * text. The AsyncCallEx overloads differ in the check made just before the call: they wrap the
 * procedure in a closure and give it to Schedule, which arms a single-shot timer from the main
 * thread. ShellOpen goes through a replaceable hook whose default starts xdg-open. The number and
 * text routines keep no state.
 */
#include "foundation/Utils.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "foundation/Format.h"
#include "foundation/MyDebug.h"

namespace varnok {

namespace {

void RunGuarded(const std::function<void()>& AProc) {
    RunLogged("AsyncCallEx", AProc);
}

// Starts the timer on the main loop; from another thread the start itself is queued there first.
void Schedule(int AInterval, std::function<void()> AGuarded) {
    // Without an application object there is no main loop to run the call, so it is dropped.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // A negative interval counts as 0: the call runs as soon as the loop gets to it.
    const int interval = std::max(0, AInterval);
    if (QThread::currentThread() == app->thread()) {
        QTimer::singleShot(interval, app, std::move(AGuarded));
        return;
    }
    // The interval starts counting when the main loop takes this queued call, so a busy loop adds
    // to the delay.
    QMetaObject::invokeMethod(
        app,
        [interval, app, proc = std::move(AGuarded)]() mutable {
            QTimer::singleShot(interval, app, std::move(proc));
        },
        Qt::QueuedConnection);
}

}  // namespace

void AsyncCallEx(int AInterval, std::function<void()> AProc) {
    if (!AProc) return;
    Schedule(AInterval, [proc = std::move(AProc)] { RunGuarded(proc); });
}

void AsyncCallEx(int AInterval, QObject* AContext, std::function<void()> AProc) {
    if (!AProc) return;
    Schedule(AInterval, [context = QPointer<QObject>(AContext), proc = std::move(AProc)] {
        // QPointer turns null when its object is destroyed, so a context that was null from the
        // start skips the call too.
        if (context) RunGuarded(proc);
    });
}

void AsyncCallEx(int AInterval, std::weak_ptr<const void> ATarget, std::function<void()> AProc) {
    if (!AProc) return;
    Schedule(AInterval, [target = std::move(ATarget), proc = std::move(AProc)] {
        if (const auto alive = target.lock()) RunGuarded(proc);
    });
}

void TDesktopShellOpen::operator()(const std::string& AText) const {
    // This tells whether the process started; an address that xdg-open itself turns down later is
    // not noticed here.
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(AText)}))
        LogException("ShellOpen", "cannot start xdg-open for " + AText);
}

void SetShellOpenHandler(std::function<void(const std::string& AText)> AHandler) {
    TShellOpenHook::Install(std::move(AHandler));
}

void ShellOpen(const std::string& AText) {
    try {
        TShellOpenHook::Get()(AText);
    } catch (const std::exception& e) {
        LogException("ShellOpen", e.what());
    }
}

std::string NewGuidText() {
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toStdString();
}

double TruncToDigits(double AValue, int ADigits) {
    const double scale = std::pow(10.0, ADigits);
    double product = AValue * scale;
    if (std::isfinite(product) && product != 0.0) {
        // Round away the binary representation error first: to 9 decimals, or fewer when the whole
        // part leaves less room in the 15 significant digits a double holds.
        const double magnitude = std::fabs(product);
        // For 0.29 at 2 digits the product 28.999999999999996 has 2 whole digits, so 9 decimals
        // are kept: times 1e9 it rounds to 29000000000 and comes back as 29, which gives 0.29. A
        // product with 12 whole digits keeps 3 decimals.
        const int wholeDigits = magnitude < 1.0 ? 0 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
        const int decimals = std::clamp(15 - wholeDigits, 0, 9);
        const double unit = std::pow(10.0, decimals);
        product = std::round(product * unit) / unit;
    }
    // The bounds are 2^63 and -2^63. The upper one is excluded because 2^63 does not fit int64_t,
    // and casting a value outside the range is undefined. NaN and infinity are caught here as
    // well.
    if (!std::isfinite(product) || product >= 9.2233720368547758e18 || product < -9.2233720368547758e18)
        throw std::overflow_error("TruncToDigits: value out of range");
    return static_cast<double>(static_cast<int64_t>(product)) / scale;
}

namespace {

// Collects digits from the left until the count of digits still to come is a multiple of four,
// then writes the group with its unit. 123456789 gives "1억", "2,345만" and "6,789"; with AMinUnit 1
// the last group is cut off, not rounded. Zero gives the empty text.
std::string KorUnitText(uint64_t AMagnitude, bool ANegative, int AMinUnit, const std::string& ASuffix) {
    static const char* const kUnits[] = {"", "만", "억", "조", "경"};
    const std::string digits = std::to_string(AMagnitude);
    std::string result;
    int64_t group = 0;
    const size_t len = digits.size();
    for (size_t i = 0; i < len; ++i) {
        const size_t right = len - i - 1;  // digits to the right of this one
        const size_t unit = right / 4;
        if (unit < static_cast<size_t>(std::max(AMinUnit, 0))) continue;
        group = group * 10 + (digits[i] - '0');
        if (right % 4 != 0) continue;
        if (group != 0) result += FormatThousands(group) + (unit < std::size(kUnits) ? kUnits[unit] : "");
        group = 0;
    }
    if (!result.empty() && !ASuffix.empty()) result += ASuffix;
    // When all groups were left out there is no lone "-" either.
    if (ANegative && !result.empty()) result = "-" + result;
    return result;
}

}  // namespace

std::string FormatKorUnitNumber(int64_t AValue, int AMinUnit, const std::string& ASuffix) {
    // Negated as unsigned, because INT64_MIN has no positive int64_t counterpart; this way it
    // gives 2^63.
    const uint64_t magnitude = AValue < 0 ? 0 - static_cast<uint64_t>(AValue) : static_cast<uint64_t>(AValue);
    return KorUnitText(magnitude, AValue < 0, AMinUnit, ASuffix);
}

std::string FormatKorUnitNumber(uint64_t AValue, int AMinUnit, const std::string& ASuffix) {
    return KorUnitText(AValue, false, AMinUnit, ASuffix);
}

std::string DateTimeToText(TDateTime AValue, bool AWithMs) {
    const TDateTimeParts p = DecodeDateTime(AValue);
    char buf[48];
    if (AWithMs)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.Year, p.Month, p.Day, p.Hour,
                      p.Minute, p.Second, p.MilliSecond);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour,
                      p.Minute, p.Second);
    return buf;
}

std::string IncludeTrailingSlash(const std::string& AText) {
    if (!AText.empty() && AText.back() == '/') return AText;
    return AText + "/";
}

}  // namespace varnok
