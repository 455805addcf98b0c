#include "sessions/SocketReadAhead.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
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
    FAckFirst = true;
    FQuickAck = true;
}

void TSocketReadAhead::AcknowledgeNow() {
#ifdef TCP_QUICKACK
    if (!FQuickAck) return;
    const int saved = errno;  // the library reads errno after its reads
    const int on = 1;
    if (::setsockopt(FSocket, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on) != 0) FQuickAck = false;
    errno = saved;
#endif
}

ssize_t TSocketReadAhead::Take(void* ABuffer, size_t ACount) {
    FBegin = FEnd = 0;
    // As much as a piece or more: the first read straight into the caller's memory.
    const bool direct = ACount >= FPiece;
    char* const data = FData.data();
    iovec parts[2] = {{direct ? ABuffer : data, direct ? ACount : FPiece},
                      {direct ? data : data + FPiece, FPiece}};
    mmsghdr reads[2]{};
    for (int i = 0; i < 2; ++i) {
        reads[i].msg_hdr.msg_iov = &parts[i];
        reads[i].msg_hdr.msg_iovlen = 1;
    }
    if (FAckFirst) {
        FAckFirst = false;
        AcknowledgeNow();
    }
    const int done = ::recvmmsg(FSocket, reads, 2, MSG_DONTWAIT, nullptr);
    if (done < 0) return -1;
    const size_t first = done > 0 ? reads[0].msg_len : 0;
    if (first == 0) return 0;  // the socket's end
    const size_t second = done > 1 ? reads[1].msg_len : 0;
    AcknowledgeNow();
    // The second read found nothing more, or came short: the socket is empty for now. One that found the
    // socket's end leaves it to the next take.
    FDrained = done < 2 || (second > 0 && second < FPiece);
    if (direct) {
        FEnd = second;
        return static_cast<ssize_t>(first);
    }
    if (second > 0 && first < FPiece) std::memmove(data + first, data + FPiece, second);
    FEnd = first + second;
    return 0;
}

ssize_t TSocketReadAhead::Read(void* ABuffer, size_t ACount) {
    if (ACount == 0) return 0;
    if (FBegin == FEnd) {
        if (FDrained) {
            errno = EAGAIN;
            return -1;
        }
        const ssize_t direct = Take(ABuffer, ACount);
        if (direct != 0 || FBegin == FEnd) return direct;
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
