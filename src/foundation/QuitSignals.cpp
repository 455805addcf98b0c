/*
 * Carries SIGINT and SIGTERM out of signal context through a pipe: the handler writes the signal's
 * number as one byte, and a socket notifier in the event loop reads it and calls the given
 * function. The pipe is global because a signal handler takes no context. It must exist before the
 * handlers are installed and outlive them.
 */
#include "foundation/QuitSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "foundation/MyDebug.h"

namespace varnok {

namespace {

int gSignalPipe[2] = {-1, -1};

extern "C" void OnQuitSignal(int ASignal) {
    // write may change errno under the code that the signal interrupted.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(ASignal);
    if (write(gSignalPipe[1], &number, 1) < 0) {
        // nothing to do inside a signal handler
    }
    errno = saved;
}

}  // namespace

struct TQuitSignals::TImpl {
    std::function<void(int)> OnSignal;
    std::unique_ptr<QSocketNotifier> Notifier;
    struct sigaction OldInt {};
    struct sigaction OldTerm {};
    bool Installed = false;

    void Drain() {
        unsigned char number = 0;
        // Ends when the non-blocking pipe is empty; several signals may wait behind one
        // notification.
        while (read(gSignalPipe[0], &number, 1) == 1)
            RunLogged("TQuitSignals.OnSignal", [&] { OnSignal(number); });
    }
};

TQuitSignals::TQuitSignals(std::function<void(int ASignal)> AOnSignal) : FImpl(std::make_unique<TImpl>()) {
    FImpl->OnSignal = std::move(AOnSignal);
    // O_NONBLOCK keeps the signal handler from hanging on a full pipe and Drain from hanging on an
    // empty one.
    if (pipe2(gSignalPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        LogException("TQuitSignals", "no signal pipe: " + std::string(strerror(errno)));
        return;
    }
    FImpl->Notifier = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(FImpl->Notifier.get(), &QSocketNotifier::activated,
                     [impl = FImpl.get()] { impl->Drain(); });
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, &FImpl->OldInt);
    sigaction(SIGTERM, &action, &FImpl->OldTerm);
    FImpl->Installed = true;
}

TQuitSignals::~TQuitSignals() {
    if (FImpl->Installed) {
        sigaction(SIGINT, &FImpl->OldInt, nullptr);
        sigaction(SIGTERM, &FImpl->OldTerm, nullptr);
    }
    // The notifier goes before the descriptor it watches is closed.
    FImpl->Notifier.reset();
    for (int& fd : gSignalPipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

}  // namespace varnok
