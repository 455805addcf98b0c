// The socket read ahead in large pieces: what read(2) hands out under a scope is the socket's byte stream
// exactly, whatever the sizes asked for and the pieces it comes in.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "kit/Kit.h"
#include "sessions/SocketReadAhead.h"

using namespace varnok;

namespace {

struct SocketPair {
    int Reader = -1, Writer = -1;
    SocketPair() {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return;
        Reader = fds[0];
        Writer = fds[1];
        fcntl(Reader, F_SETFL, fcntl(Reader, F_GETFL) | O_NONBLOCK);
    }
    ~SocketPair() {
        if (Reader >= 0) close(Reader);
        if (Writer >= 0) close(Writer);
    }
    void Send(const std::string& AText) const {
        ASSERT_EQ(write(Writer, AText.data(), AText.size()), static_cast<ssize_t>(AText.size()));
    }
};

// A loopback TCP connection: the reader's end not blocking, the writer's sending with Nagle's algorithm
// (the default), as a broker does.
struct TcpPair {
    int Reader = -1, Writer = -1;
    TcpPair() {
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(listener, 1) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            Writer = socket(AF_INET, SOCK_STREAM, 0);
            if (connect(Writer, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                Reader = accept(listener, nullptr, nullptr);
        }
        close(listener);
        if (Reader >= 0) fcntl(Reader, F_SETFL, fcntl(Reader, F_GETFL) | O_NONBLOCK);
    }
    ~TcpPair() {
        if (Reader >= 0) close(Reader);
        if (Writer >= 0) close(Writer);
    }
    void Send(const std::string& AText) const {
        ASSERT_EQ(write(Writer, AText.data(), AText.size()), static_cast<ssize_t>(AText.size()));
    }
    // Bytes the writer holds and has not sent.
    int Unsent() const {
        int n = -1;
        return ioctl(Writer, SIOCOUTQNSD, &n) == 0 ? n : -1;
    }
};

// Reads the way libmosquitto does, under the scope: ASizes in turn, until read fails or ends.
// Gives what came out; AErrno the errno of the last read (0 at the end of the socket).
std::string ReadInSteps(TSocketReadAhead& AAhead, const std::vector<size_t>& ASizes, int& AErrno) {
    std::string out;
    TSocketReadAhead::TScope scope(AAhead);
    for (size_t i = 0;; ++i) {
        std::vector<char> buf(ASizes[i % ASizes.size()]);
        errno = 0;
        const ssize_t n = read(AAhead.Socket(), buf.data(), buf.size());
        if (n <= 0) {
            AErrno = n == 0 ? 0 : errno;
            return out;
        }
        out.append(buf.data(), static_cast<size_t>(n));
    }
}

std::string Stream(size_t ALength, size_t ASeed) {
    std::string s(ALength, '\0');
    for (size_t i = 0; i < ALength; ++i) s[i] = static_cast<char>((i * 131 + ASeed) % 251);
    return s;
}

}  // namespace

TEST(SocketReadAheadTest, HandsOutTheStreamInOrderWhateverTheSizesAskedFor) {
    struct Case {
        const char* Name;
        size_t Piece;
        std::vector<size_t> Sizes;   // what the reader asks for, in turn
        std::vector<size_t> Chunks;  // what arrives between readinesses
    };
    const Case cases[] = {
        {"one byte at a time", 64, {1}, {1000}},
        {"packet-like steps", 64, {1, 1, 37}, {500, 3, 700}},
        {"asks for more than a piece", 64, {1, 200}, {1000, 64, 65}},
        {"pieces end inside a request", 50, {30}, {49, 51, 100}},
        {"large piece, many small writes", TSocketReadAhead::kPiece, {1, 2, 100}, {7, 7, 7, 7, 70000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SocketPair pair;
        ASSERT_GE(pair.Reader, 0);
        TSocketReadAhead ahead(c.Piece);
        ahead.Reset(pair.Reader);
        std::string sent, got;
        for (size_t i = 0; i < c.Chunks.size(); ++i) {
            const std::string chunk = Stream(c.Chunks[i], i);
            pair.Send(chunk);
            sent += chunk;
            ahead.Armed();
            int err = 0;
            got += ReadInSteps(ahead, c.Sizes, err);
            EXPECT_EQ(err, EAGAIN);
        }
        EXPECT_EQ(got.size(), sent.size());
        EXPECT_TRUE(got == sent) << "bytes reordered, lost or doubled";
        EXPECT_EQ(ahead.Buffered(), 0u);
    }
}

TEST(SocketReadAheadTest, AnEmptiedSocketWaitsForItsNextReadinessAndItsEndIsPassedOn) {
    SocketPair pair;
    ASSERT_GE(pair.Reader, 0);
    TSocketReadAhead ahead(64);
    ahead.Reset(pair.Reader);
    pair.Send("abc");
    ahead.Armed();
    {
        TSocketReadAhead::TScope scope(ahead);
        char buf[2];
        ASSERT_EQ(read(pair.Reader, buf, 2), 2);
        EXPECT_EQ(std::string(buf, 2), "ab");
        EXPECT_EQ(ahead.Buffered(), 1u);
        pair.Send("de");  // arrives after the socket was taken as empty
        ASSERT_EQ(read(pair.Reader, buf, 2), 1);
        EXPECT_EQ(buf[0], 'c');
        errno = 0;
        EXPECT_EQ(read(pair.Reader, buf, 2), -1);  // until the next readiness, without asking the system
        EXPECT_EQ(errno, EAGAIN);
        ahead.Armed();
        ASSERT_EQ(read(pair.Reader, buf, 2), 2);
        EXPECT_EQ(std::string(buf, 2), "de");
        close(pair.Writer);
        pair.Writer = -1;
        ahead.Armed();
        EXPECT_EQ(read(pair.Reader, buf, 2), 0);  // the end of the socket
    }
    // Outside the scope the socket is the system's again.
    char c;
    EXPECT_EQ(read(pair.Reader, &c, 1), 0);
}

TEST(SocketReadAheadTest, ANewSocketStartsWithNothingOfTheOld) {
    SocketPair first, second;
    ASSERT_GE(first.Reader, 0);
    ASSERT_GE(second.Reader, 0);
    TSocketReadAhead ahead(64);
    ahead.Reset(first.Reader);
    first.Send("old bytes");
    ahead.Armed();
    {
        TSocketReadAhead::TScope scope(ahead);
        char c;
        ASSERT_EQ(read(first.Reader, &c, 1), 1);
    }
    ASSERT_GT(ahead.Buffered(), 0u);
    ahead.Reset(second.Reader);
    EXPECT_EQ(ahead.Buffered(), 0u);
    second.Send("new");
    int err = 0;
    EXPECT_EQ(ReadInSteps(ahead, {1}, err), "new");
}

// A sender with Nagle's algorithm holds its next small bytes until what it sent is acknowledged: the
// take acknowledges, and what that lets come is read in the same readiness, not a pause later. The
// receiver's kernel delays its acknowledgements after the receiver has sent: so on a new socket, whose
// greeting has just gone out, and after the link has written to it (Wrote).
TEST(SocketReadAheadTest, WhatTheAcknowledgementLetsComeIsReadInTheSameReadiness) {
    for (const bool earlierTake : {false, true}) {
        SCOPED_TRACE(earlierTake ? "a take after the link has sent" : "the first take of a new socket");
        // The scene needs the receiver's acknowledgement still delayed when the next bytes are written; a
        // machine slow enough for the kernel's delay to pass in between gets another try.
        bool held = false;
        for (int attempt = 0; attempt < 5 && !held; ++attempt) {
            TcpPair pair;
            ASSERT_GE(pair.Reader, 0);
            TSocketReadAhead ahead;
            ahead.Reset(pair.Reader);
            pollfd readable{pair.Reader, POLLIN, 0};
            int err = 0;
            if (earlierTake) {
                pair.Send("x");
                ASSERT_EQ(poll(&readable, 1, testkit::ScaledMs(5000)), 1);
                ahead.Armed();
                ASSERT_EQ(ReadInSteps(ahead, {1, 1, 37}, err), "x");
            }
            const int off = 0;  // the receiver delays its acknowledgements, as after it has sent
            ASSERT_EQ(setsockopt(pair.Reader, IPPROTO_TCP, TCP_QUICKACK, &off, sizeof off), 0);
            if (earlierTake) ahead.Wrote();
            pair.Send("a");
            ASSERT_EQ(poll(&readable, 1, testkit::ScaledMs(5000)), 1);
            pair.Send("bc");
            if (pair.Unsent() != 2) continue;  // "a" was acknowledged meanwhile: nothing held
            held = true;
            ahead.Armed();
            EXPECT_EQ(ReadInSteps(ahead, {1, 1, 37}, err), "abc");
            EXPECT_EQ(err, EAGAIN);
        }
        EXPECT_TRUE(held) << "the writer never held bytes back";
    }
}

// Bytes and then the socket's end: the bytes come out first, then the end.
TEST(SocketReadAheadTest, BytesFollowedByTheEndComeOutBeforeIt) {
    for (const size_t piece : {size_t{64}, TSocketReadAhead::kPiece}) {
        SCOPED_TRACE(piece);
        SocketPair pair;
        ASSERT_GE(pair.Reader, 0);
        TSocketReadAhead ahead(piece);
        ahead.Reset(pair.Reader);
        const std::string sent = Stream(100, 3);
        pair.Send(sent);
        close(pair.Writer);
        pair.Writer = -1;
        // The end comes within the take, or (a piece ending short before it) at the next readiness.
        std::string got;
        int err = -1;
        for (int readiness = 0; readiness < 2 && err != 0; ++readiness) {
            ahead.Armed();
            got += ReadInSteps(ahead, {1, 1, 37}, err);
        }
        EXPECT_EQ(got, sent);
        EXPECT_EQ(err, 0) << "the end of the socket";
    }
}
