#pragma once
// Reads a socket in large pieces for a library that reads it a few bytes at a time.
//
// libmosquitto reads each packet with three or more read(2) calls (the command byte, the length bytes
// one by one, the rest) and finds an empty socket only by one more call that fails. Under a stream of
// small publishes those calls were most of the connection's cost. While a TScope lives, this thread's
// read(2) of the buffer's socket is served from the buffer, which takes as much as the socket holds (up
// to two pieces) whenever it is empty: the bytes come out exactly in the order they came in, none
// skipped and none twice. A read of any other descriptor, or of another thread, goes to the system as
// before.
//
// A take is one system call of two reads (recvmmsg). A broker that sends with Nagle's algorithm holds
// its next small publishes until the earlier ones are acknowledged; a reader that takes its socket in
// pauses would otherwise leave them waiting for the next pause, or for the kernel's delayed
// acknowledgement, some 40 ms. The kernel acknowledges at once the small segments a read empties the
// socket of, and on loopback what that lets the broker send is there before the read has returned: the
// take's second read takes it. The kernel delays its acknowledgements again once the socket has sent
// soon after it received (Wrote), and does not acknowledge at a read a segment it takes as full-sized:
// so a take after a write first asks for acknowledgements at once (TCP_QUICKACK on Linux), and a take
// that got bytes asks for one of all it took.
//
// After a take whose last read took less than a piece the socket is taken as empty: once the buffer is
// empty too, the next read fails with EAGAIN without asking the system, until the socket's next readiness
// (Armed). Bytes that came meanwhile wake the socket's notifier again.

#include <sys/types.h>

#include <cstddef>
#include <vector>

namespace varnok {

class TSocketReadAhead {
  public:
    static constexpr size_t kPiece = 64 * 1024;

    explicit TSocketReadAhead(size_t APiece = kPiece) : FPiece(APiece), FData(2 * APiece) {}

    // The socket it reads from now (-1: none): whatever is buffered of an earlier one is dropped.
    void Reset(int ASocket);
    int Socket() const { return FSocket; }
    // Bytes read from the socket and not yet handed out.
    size_t Buffered() const { return FEnd - FBegin; }
    // The socket is readable again: the next read that finds the buffer empty asks the system.
    void Armed() { FDrained = false; }
    // The socket has been written to: the next take asks for acknowledgements at once before it reads.
    void Wrote() { FAckFirst = true; }

    // As read(2) of the socket: from the buffer, refilled from the socket when it is empty; 0 at the
    // socket's end, -1 with errno on a failure (EAGAIN: nothing more for now).
    ssize_t Read(void* ABuffer, size_t ACount);

    // While it lives, this thread's read(2) of the buffer's socket goes through the buffer.
    class TScope {
      public:
        explicit TScope(TSocketReadAhead& AReadAhead);
        ~TScope();
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;

      private:
        TSocketReadAhead* FPrevious;
    };

  private:
    int FSocket = -1;
    size_t FPiece;
    std::vector<char> FData;  // two pieces: a take's two reads
    size_t FBegin = 0, FEnd = 0;
    bool FDrained = false;
    bool FAckFirst = true;  // written to since the last take (a new socket has sent its greeting)
    bool FQuickAck = true;  // false once the socket has refused it (not TCP)

    // Takes what the socket holds into the buffer (gives 0), or, when ACount is a piece or more, its
    // first read into ABuffer (gives what it put there) and the rest into the buffer. Nothing taken: -1
    // with errno, or 0 at the socket's end.
    ssize_t Take(void* ABuffer, size_t ACount);
    void AcknowledgeNow();
};

}  // namespace varnok
