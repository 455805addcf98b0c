#pragma once
// Reads a socket in large pieces for a library that reads it a few bytes at a time.
//
// libmosquitto reads each packet with three or more read(2) calls (the command byte, the length bytes
// one by one, the rest) and finds an empty socket only by one more call that fails. Under a stream of
// small publishes those calls were most of the connection's cost. While a TScope lives, this thread's
// read(2) of the buffer's socket is served from the buffer, which asks the system for as much as the
// socket holds (up to a piece) whenever it is empty: the bytes come out exactly in the order they came
// in, none skipped and none twice. A read of any other descriptor, or of another thread, goes to the
// system as before.
//
// After a read that took less than a piece the socket is taken as empty: once the buffer is empty too,
// the next read fails with EAGAIN without asking the system, until the socket's next readiness (Armed).
// Bytes that came meanwhile wake the socket's notifier again.
//
// Each read from the system acknowledges at once what it took (TCP_QUICKACK on Linux, which the kernel
// forgets again, so it is set anew after every read). A broker that sends with Nagle's algorithm holds
// its next small publishes until the earlier ones are acknowledged; a reader that takes its socket in
// pauses would otherwise leave them waiting for the kernel's delayed acknowledgement, some 40 ms. What
// the acknowledgement lets go is taken by one more read at once: a short read of a TCP socket is taken
// as its end only when it follows another short one of the same readiness.

#include <sys/types.h>

#include <cstddef>
#include <vector>

namespace varnok {

class TSocketReadAhead {
  public:
    static constexpr size_t kPiece = 64 * 1024;

    explicit TSocketReadAhead(size_t APiece = kPiece) : FData(APiece) {}

    // The socket it reads from now (-1: none): whatever is buffered of an earlier one is dropped.
    void Reset(int ASocket);
    int Socket() const { return FSocket; }
    // Bytes read from the socket and not yet handed out.
    size_t Buffered() const { return FEnd - FBegin; }
    // The socket is readable again: the next read that finds the buffer empty asks the system.
    void Armed() { FDrained = FReadAgain = false; }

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
    std::vector<char> FData;
    size_t FBegin = 0, FEnd = 0;
    bool FDrained = false;
    bool FReadAgain = false;  // this readiness has had its read after a short one
    bool FQuickAck = true;    // false once the socket has refused it (not TCP)

    // Gives whether the socket took it.
    bool AcknowledgeNow();
};

}  // namespace varnok
