#include "sessions/SocketReadAhead.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// The system's read, past the replacement below (glibc exports it under this name too); under
// AddressSanitizer its checking read, which the replacement would otherwise hide from every caller.
extern "C" ssize_t __read(int AFd, void* ABuffer, size_t ACount);
extern "C" ssize_t __interceptor_read(int AFd, void* ABuffer, size_t ACount) __attribute__((weak));

namespace varnok {
namespace {

thread_local TSocketReadAhead* tActive = nullptr;

ssize_t SystemRead(int AFd, void* ABuffer, size_t ACount) {
    return __interceptor_read ? __interceptor_read(AFd, ABuffer, ACount) : __read(AFd, ABuffer, ACount);
}

}  // namespace

void TSocketReadAhead::Reset(int ASocket) {
    FSocket = ASocket;
    FBegin = FEnd = 0;
    FDrained = false;
    FReadAgain = false;
    FQuickAck = true;
}

bool TSocketReadAhead::AcknowledgeNow() {
#ifdef TCP_QUICKACK
    if (!FQuickAck) return false;
    const int saved = errno;  // the library reads errno after its reads
    const int on = 1;
    if (::setsockopt(FSocket, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on) != 0) FQuickAck = false;
    errno = saved;
    return FQuickAck;
#else
    return false;
#endif
}

ssize_t TSocketReadAhead::Read(void* ABuffer, size_t ACount) {
    if (ACount == 0) return 0;
    if (FBegin == FEnd) {
        if (FDrained) {
            errno = EAGAIN;
            return -1;
        }
        FBegin = FEnd = 0;
        // As much as a piece or more: straight into the caller's memory.
        void* into = ACount >= FData.size() ? ABuffer : FData.data();
        const size_t want = std::max(ACount, FData.size());
        const ssize_t n = SystemRead(FSocket, into, want);
        if (n <= 0) return n;
        // The bytes that the sender held back for this acknowledgement follow it at once (on loopback
        // before the call has returned): after the first short read of a readiness one more read takes
        // them, rather than the next turn after a pause.
        if (AcknowledgeNow() && !FReadAgain)
            FReadAgain = static_cast<size_t>(n) < want;
        else if (static_cast<size_t>(n) < want)
            FDrained = true;
        if (into == ABuffer) return n;
        FEnd = static_cast<size_t>(n);
    }
    const size_t n = std::min(ACount, FEnd - FBegin);
    std::memcpy(ABuffer, FData.data() + FBegin, n);
    FBegin += n;
    return static_cast<ssize_t>(n);
}

TSocketReadAhead::TScope::TScope(TSocketReadAhead& AReadAhead) : FPrevious(tActive) {
    tActive = &AReadAhead;
}

TSocketReadAhead::TScope::~TScope() {
    tActive = FPrevious;
}

}  // namespace varnok

// The process's read(2): libmosquitto's reads of a socket under a TScope are served from its buffer.
extern "C" ssize_t read(int AFd, void* ABuffer, size_t ACount) {
    varnok::TSocketReadAhead* active = varnok::tActive;
    if (active && AFd == active->Socket() && AFd >= 0) return active->Read(ABuffer, ACount);
    return varnok::SystemRead(AFd, ABuffer, ACount);
}
