/*
 * Runs two background threads against the broker's windows. One waits for the login window, types
 * up to three texts into its edit fields and can press the login button; the other polls for the
 * update dialog and reports it once. Both see the windows through a shared interface and wait
 * through a shared clock, whose sleep returns false on a stop request, so each wait is also an
 * exit point. The destructors set the stop flag and then join.
 */
#include "broker/kiwoom/KHWindowThreads.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <cctype>
#include <chrono>

#include "foundation/Format.h"
#include "foundation/MyDebug.h"

namespace varnok::kiwoom {

using platform::TWindowHandle;

// CheckOpenApiUpdate compares this text exactly, blanks and line feeds included, so a change of
// one character stops the dialog from being recognised.
const char* const kKHUpdateText =
    "버전처리를 받으시려면 현재 실행 중인\n"
    "OpenAPI OCX를 탑재한 프로그램을 종료하신 후 \n"
    "확인버튼을 눌러주시기 바랍니다.\n"
    "그대로 진행시 버전처리가 정상적으로 실행되지 않습니다.";

namespace {

class TRealThreadClock final : public IKHThreadClock {
  public:
    int64_t NowMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    bool Sleep(int AMs, const std::atomic<bool>& AStop) override {
        // In short slices, so that a stop request ends the wait soon.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(AMs);
        while (!AStop) {
            const auto now = std::chrono::steady_clock::now();
            // Reaching the deadline counts as a full sleep; a zero wait returns true at once
            // unless a stop was already asked.
            if (now >= until) return true;
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(10)));
        }
        return false;
    }
};

// Splits UTF-8 into whole code points, so that a Korean letter of three bytes is sent as one
// character.
std::u32string Chars(const std::string& AText) {
    const QList<uint> codePoints = QString::fromStdString(AText).toUcs4();
    return std::u32string(codePoints.begin(), codePoints.end());
}

}  // namespace

std::shared_ptr<IKHThreadClock> RealThreadClock() {
    return std::make_shared<TRealThreadClock>();
}

// ---- login filler ----

TKHAutoFillThread::TKHAutoFillThread(std::shared_ptr<platform::IBrokerWindows> AWindows,
                                     std::shared_ptr<IKHThreadClock> AClock, TKHAutoFillParams AParams,
                                     std::function<void()> AOnEnd)
    : FWindows(std::move(AWindows)),
      FClock(std::move(AClock)),
      FParams(std::move(AParams)),
      FOnEnd(std::move(AOnEnd)) {
    // Started in the body, after the initialiser list, because Execute reads the windows, clock
    // and parameters straight away.
    FThread = std::thread([this] {
        try {
            Execute();
        } catch (...) {
            LogCaughtException("TKHAutoFillThread.Execute");
        }
        // Set before the callback, so that Finished() is already true inside it, and reached after
        // an early return or a caught exception too.
        FFinished = true;
        if (FOnEnd) FOnEnd();
    });
}

TKHAutoFillThread::~TKHAutoFillThread() {
    FStop = true;
    // A thread cannot join itself, so the object must be destroyed from a thread other than its
    // own.
    if (FThread.joinable()) FThread.join();
}

void TKHAutoFillThread::Execute() {
    platform::IBrokerWindows& W = *FWindows;
    IKHThreadClock& C = *FClock;
    if (!C.Sleep(1000, FStop)) return;
    const int64_t start = C.NowMs();
    TWindowHandle login = 0;
    while (!(login = W.FindTopLevel("", kKHLoginCaption))) {
        // Gives up about 20 seconds after the first one-second wait; the window is looked for
        // before the limit is checked.
        if (C.NowMs() - start >= 20000) return;
        if (!C.Sleep(1000, FStop)) return;
    }
    if (!C.Sleep(500, FStop)) return;
    if (FParams.ForceRealServer) {
        // The certificate edit is disabled while the window is set to the mock server: the server
        // check box, five buttons after the first one, switches it.
        TWindowHandle cert = W.FirstChild(login, "Edit");
        for (int i = 0; i < 2 && cert; ++i) cert = W.NextSibling(cert);
        if (cert && !W.IsEnabled(cert)) {
            TWindowHandle box = W.FirstChild(login, "Button");
            for (int i = 0; i < 5 && box; ++i) box = W.NextSibling(box);
            if (box) W.Click(box);
        }
    }
    const int64_t start2 = C.NowMs();
    TWindowHandle edit = 0;
    // The window can exist before its fields do, so the first edit gets a 20-second limit of its
    // own.
    while (!(edit = W.FirstChild(login, "Edit"))) {
        if (C.NowMs() - start2 >= 20000) return;
        if (!C.Sleep(500, FStop)) return;
    }
    W.Click(edit);
    if (!C.Sleep(100, FStop)) return;
    W.SetText(edit, "");
    if (!C.Sleep(100, FStop)) return;
    const std::string* texts[] = {&FParams.UserId, &FParams.UserPwd, &FParams.CertPwd};
    int typed = 0;
    for (const std::string* text : texts) {
        W.Click(edit);
        const std::u32string chars = Chars(*text);
        for (size_t i = 0; i < chars.size(); ++i) {
            W.SetFocus(edit);
            W.SelectFrom(edit, static_cast<int>(i) + 1);
            W.SendChar(edit, chars[i]);
            if (!C.Sleep(50, FStop)) return;
        }
        ++typed;
        edit = W.NextSibling(edit);
        // The texts go into neighbouring edits in the order of the array. A missing sibling or one
        // of another class ends the typing, so the certificate password is left out when no third
        // edit follows.
        if (!edit || !SameTextAscii(W.ClassName(edit), "Edit") || typed >= 3) break;
    }
    if (FParams.AutoLogin) {
        if (!C.Sleep(1000, FStop)) return;
        if (TWindowHandle button = W.FirstChild(login, "Button")) W.Click(button);
    }
}

// ---- update watcher ----

bool CheckOpenApiUpdate(platform::IBrokerWindows& AWindows) {
    const TWindowHandle dialog = AWindows.FindTopLevel(kKHUpdateClass, kKHUpdateCaption);
    if (!dialog) return false;
    for (TWindowHandle child = AWindows.FirstChild(dialog, ""); child; child = AWindows.NextSibling(child)) {
        if (AWindows.Text(child) == kKHUpdateText) {
            MyDebug().DebugOutput("OpenApi 업데이트", true);
            return true;
        }
    }
    return false;
}

TKHCheckUpdateThread::TKHCheckUpdateThread(std::shared_ptr<platform::IBrokerWindows> AWindows,
                                           std::shared_ptr<IKHThreadClock> AClock,
                                           std::function<void()> AOnUpdate)
    : FWindows(std::move(AWindows)), FClock(std::move(AClock)), FOnUpdate(std::move(AOnUpdate)) {
    FThread = std::thread([this] {
        try {
            while (!FStop) {
                if (CheckOpenApiUpdate(*FWindows)) {
                    if (FOnUpdate) FOnUpdate();
                    return;
                }
                // The sleep follows the check, so a dialog that is already open is found without
                // delay.
                if (!FClock->Sleep(1000, FStop)) return;
            }
        } catch (...) {
            LogCaughtException("TKHCheckUpdateThread.Execute");
        }
    });
}

TKHCheckUpdateThread::~TKHCheckUpdateThread() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
}

}  // namespace varnok::kiwoom
