// The road of one server push, measured against the transport it rides on: item changes (data command
// 196) published on the broker's "CD" channel, as the market-data servers publish them, read by
//   (bare)     a libmosquitto subscriber that only counts (same library and options as MainMQ: MQTT 5,
//              one thread that waits for the socket and reads it until it is empty, as MainMQ does on
//              the program's main loop), and
//   (pipeline) the program's own road: MainMQ (TMQTTClient) -> DataDispatch().ProcessChannelPublish ->
//              the combined pick-up list (data id 226, "종합포착") -> TMsgCustomItemChange.
// Each side runs in a child process of its own (this program started again with --side), so that its
// CPU clocks (user and sys apart) hold its work alone; both read the same frames from the same broker.
//
// Every frame carries a sequence number (the list's order number). Each side counts the frames of a
// round received, missing, duplicated and out of order; a round with any of them has failed and gives
// no figure. Phases, every round reading all of them:
//   backlog   both sides stopped (SIGSTOP), N frames published and queued at the broker (configured to
//             queue them all), then each side resumed alone and timed from resume to its last frame:
//             the rate and CPU per frame of the reader itself. The result is the median of the rounds'
//             ratios pipeline / bare.
//   relay     N frames published flat out with both reading: the broker's relay rate, not the readers'.
//   fixed     frames at a fixed rate (20000/s): latency publish -> frame read, given only when the rate
//             was held and no backlog built up at the broker.
//   paced     a publisher at a steady 5000 and 20000 frames/s; each side alone (a fresh process, taking
//             turns), a short and a long run; the marginal CPU per frame (long - short over the extra
//             frames), the long run's latency publish -> frame read (median, p99) beside it, context
//             switches and read/write system calls per frame; the median of the repetitions, and the
//             ratio pipeline / bare of each repetition's pair (the two sides one after the other), its
//             median given with min and max and judged against the goal, and the pair's difference of
//             p99 latency likewise. The pipeline's latency holds the read pause of the program's broker
//             links (MQTTClientBase.cpp), which the bare reader does not take: what its CPU saving costs
//             a frame in time. The broker is the local stack's (localstack/mosquitto), which sends with
//             Nagle's algorithm on, Mosquitto's default.
//
// Run (figures from a Release build; the ASan build only checks that it builds):
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOK_SANITIZE=OFF -DVARNOK_BENCH=ON
//   cmake --build build-rel --target PushPathBench
//   build-rel/bench/PushPathBench [--frames N] [--rounds N] [--paced-frames N] [--rate FPS]
//                                 [--drop-one] [--dup-one] [--paced-reps N] [--paced-seconds N]
//                                 [--paced-only]
//   build-rel/bench/PushPathBench --publish HOST:PORT [--rate FPS] [--seconds N]   (frames only; see
//                                                                                ProgramCpu.sh)
// --drop-one / --dup-one make the publisher leave out / send twice one frame of the first backlog round:
// the round must then be reported as failed and the program exit with 2.
// Needs /usr/sbin/mosquitto and /usr/bin/mosquitto_passwd (Debian's mosquitto and mosquitto-clients).
// Logs go to a temporary base folder.
#include <fcntl.h>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CustomItems.h"
#include "foundation/JsonRW.h"
#include "foundation/MessageManager.h"
#include "foundation/MyDebug.h"
#include "itemlists/PickLists.h"
#include "kit/Kit.h"
#include "kit/Mosquitto.h"
#include "sessions/DataDispatch.h"
#include "sessions/MQTTClient.h"

extern char** environ;

using namespace varnok;

namespace {

constexpr const char* kTopic = "CD";
constexpr const char* kMarkTopic =
    "bench/mark";             // nobody subscribes it: QoS 1 to learn the broker is through
constexpr int kDataId = 226;  // TotalPickUpItems
constexpr int kCodeCount = 100;
constexpr double kCpuGoal = 1.3;  // pipeline CPU per frame at most this many times the bare subscriber's

// CLOCK_MONOTONIC is one clock for every process of the machine: the publisher's send times and a
// child's receive times compare directly.
int64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct TCpu {
    int64_t UserUs = 0, SysUs = 0;
    int64_t Switches = 0;  // voluntary and involuntary context switches
    int64_t IoCalls = 0;   // read and write system calls
};

// The process's recvmmsg(2) calls: the program's links take their sockets with it, and the kernel's count
// below leaves the socket calls out.
std::atomic<int64_t> gSocketTakes{0};

}  // namespace

extern "C" int recvmmsg(int AFd, mmsghdr* AVector, unsigned int ALength, int AFlags, timespec* ATimeout) {
    gSocketTakes.fetch_add(1, std::memory_order_relaxed);
    return static_cast<int>(syscall(SYS_recvmmsg, AFd, AVector, ALength, AFlags, ATimeout));
}

namespace {

// The process's reads and writes (read(2) and write(2) and their kin, counted by the kernel in
// /proc/self/io, with the recvmmsg(2) calls above): the system calls that move data; 0 where the kernel
// does not count them.
int64_t ProcessIoCalls() {
    FILE* f = std::fopen("/proc/self/io", "r");
    if (!f) return 0;
    int64_t total = 0;
    char line[128];
    while (std::fgets(line, sizeof line, f)) {
        long long v = 0;
        if (std::sscanf(line, "syscr: %lld", &v) == 1 || std::sscanf(line, "syscw: %lld", &v) == 1)
            total += v;
    }
    std::fclose(f);
    return total + gSocketTakes.load(std::memory_order_relaxed);
}

TCpu ProcessCpu() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return {static_cast<int64_t>(ru.ru_utime.tv_sec) * 1'000'000 + ru.ru_utime.tv_usec,
            static_cast<int64_t>(ru.ru_stime.tv_sec) * 1'000'000 + ru.ru_stime.tv_usec,
            static_cast<int64_t>(ru.ru_nvcsw) + static_cast<int64_t>(ru.ru_nivcsw), ProcessIoCalls()};
}

// The frame of sequence number ASeq: [3, "CD", 196, [226, code, change type, [code, ASeq, IsSP, IsChart,
// IsPerf]]]. The codes take turns and each visit of a code changes its flags, so every frame adds its
// code (first visit) or changes it: the list announces every frame.
std::string Frame(int64_t ASeq) {
    const int64_t round = ASeq / kCodeCount;
    const int flags = static_cast<int>(round % 7) + 1;  // 1..7: never the same twice in a row
    char code[8];
    std::snprintf(code, sizeof code, "%06d", 20 + 2467 * static_cast<int>(ASeq % kCodeCount));
    char text[128];
    const int n = std::snprintf(text, sizeof text, "[3,\"%s\",196,[%d,\"%s\",%d,[\"%s\",%lld,%d,%d,%d]]]",
                                kTopic, kDataId, code, round == 0 ? 0 : 1, code, static_cast<long long>(ASeq),
                                flags & 1, (flags >> 1) & 1, (flags >> 2) & 1);
    return std::string(text, static_cast<size_t>(n));
}

// The sequence number of a frame's text: the element after the seventh comma; -1 when there is none.
int64_t SequenceOf(const char* AText, size_t ALength) {
    int commas = 0;
    const char* end = AText + ALength;
    for (const char* p = AText; p < end; ++p)
        if (*p == ',' && ++commas == 7) return std::strtoll(p + 1, nullptr, 10);
    return -1;
}

// Send time of every sequence number, in memory shared with the children: the publisher writes it just
// before the publish, a child reads it when the frame arrives.
class TSendTimes {
  public:
    // The owner: a new table of ACapacity entries, its descriptor inherited by the children.
    bool Create(size_t ACapacity) {
        FFd = memfd_create("PushPathBench", 0);
        if (FFd < 0 || ftruncate(FFd, static_cast<off_t>(ACapacity * sizeof(int64_t))) != 0) return false;
        return Map(FFd, ACapacity, PROT_READ | PROT_WRITE);
    }
    // A child: the table of the descriptor it inherited.
    bool Open(int AFd, size_t ACapacity) { return Map(AFd, ACapacity, PROT_READ); }
    int Fd() const { return FFd; }
    size_t Capacity() const { return FCapacity; }
    void Set(int64_t ASeq, int64_t ANs) {
        FTimes[static_cast<size_t>(ASeq)].store(ANs, std::memory_order_release);
    }
    int64_t Get(int64_t ASeq) const {
        if (ASeq < 0 || static_cast<size_t>(ASeq) >= FCapacity) return 0;
        return FTimes[static_cast<size_t>(ASeq)].load(std::memory_order_acquire);
    }

  private:
    static_assert(std::atomic<int64_t>::is_always_lock_free);
    bool Map(int AFd, size_t ACapacity, int AProt) {
        void* p = mmap(nullptr, ACapacity * sizeof(int64_t), AProt, MAP_SHARED, AFd, 0);
        if (p == MAP_FAILED) return false;
        FTimes = static_cast<std::atomic<int64_t>*>(p);
        FCapacity = ACapacity;
        return true;
    }
    int FFd = -1;
    std::atomic<int64_t>* FTimes = nullptr;
    size_t FCapacity = 0;
};

// ---- a reading side (the child process) ------------------------------------------------------------

// The count of one round: frames ARange.. of sequence numbers, each expected once and in order.
class TRoundCount {
  public:
    void Arm(int64_t AFirst, int64_t ACount, bool AKeepLatency) {
        FFirst = AFirst;
        FCount = ACount;
        FSeen.assign(static_cast<size_t>(ACount), false);
        FReceived = FUnique = FDuplicated = FOutOfOrder = 0;
        FHighest = -1;
        FLastNs = FDoneNs = 0;
        FKeepLatency = AKeepLatency;
        FLatency.clear();
        if (AKeepLatency) FLatency.reserve(static_cast<size_t>(ACount));
        FCpuStart = ProcessCpu();
        FCpuDone = {};
    }

    void Add(int64_t ASeq, const TSendTimes& ATimes) {
        ++FAll;
        if (ASeq < FFirst || ASeq >= FFirst + FCount) return;  // a probe, or a frame of another round
        const int64_t now = NowNs();
        const size_t i = static_cast<size_t>(ASeq - FFirst);
        ++FReceived;
        if (FSeen[i]) {
            ++FDuplicated;
        } else {
            FSeen[i] = true;
            ++FUnique;
        }
        if (ASeq < FHighest) ++FOutOfOrder;
        FHighest = std::max(FHighest, ASeq);
        FLastNs = now;
        if (FKeepLatency) FLatency.push_back(now - ATimes.Get(ASeq));
        if (FReceived == FCount) {
            FDoneNs = now;
            FCpuDone = ProcessCpu();
        }
    }

    // "received unique duplicated out-of-order last-ns done-ns user-us sys-us all switches io-calls": CPU
    // up to the round's last expected frame, or up to now while it is incomplete.
    std::string State() const {
        const TCpu end = FDoneNs ? FCpuDone : ProcessCpu();
        std::ostringstream s;
        s << FReceived << ' ' << FUnique << ' ' << FDuplicated << ' ' << FOutOfOrder << ' ' << FLastNs << ' '
          << FDoneNs << ' ' << end.UserUs - FCpuStart.UserUs << ' ' << end.SysUs - FCpuStart.SysUs << ' '
          << FAll << ' ' << end.Switches - FCpuStart.Switches << ' ' << end.IoCalls - FCpuStart.IoCalls;
        return s.str();
    }

    // "count p50-ns p99-ns max-ns"
    std::string Latency() {
        std::vector<int64_t>& v = FLatency;
        if (v.empty()) return "0 0 0 0";
        const auto at = [&](double AP) {
            const size_t k = std::min(v.size() - 1, static_cast<size_t>(AP * static_cast<double>(v.size())));
            std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
            return v[k];
        };
        const int64_t mx = *std::max_element(v.begin(), v.end());
        std::ostringstream s;
        s << v.size() << ' ' << at(0.5) << ' ' << at(0.99) << ' ' << mx;
        return s.str();
    }

  private:
    int64_t FFirst = 0, FCount = 0;
    std::vector<bool> FSeen;
    int64_t FReceived = 0, FUnique = 0, FDuplicated = 0, FOutOfOrder = 0, FHighest = -1, FAll = 0;
    int64_t FLastNs = 0, FDoneNs = 0;
    bool FKeepLatency = false;
    std::vector<int64_t> FLatency;
    TCpu FCpuStart, FCpuDone;
};

// A command of the parent: "arm FIRST COUNT LATENCY", "state", "latency", "quit". Gives the reply line
// (without the leading "@"), empty for quit.
std::string Command(const std::string& ALine, TRoundCount& ACount) {
    std::istringstream in(ALine);
    std::string verb;
    in >> verb;
    if (verb == "arm") {
        int64_t first = 0, count = 0;
        int latency = 0;
        in >> first >> count >> latency;
        ACount.Arm(first, count, latency != 0);
        return "armed";
    }
    if (verb == "state") return "state " + ACount.State();
    if (verb == "latency") return "latency " + ACount.Latency();
    return {};
}

void Reply(const std::string& ALine) {
    std::printf("@%s\n", ALine.c_str());
    std::fflush(stdout);
}

// The pipeline's side: MainMQ into the data dispatch, counted at the change messages of the list.
int RunPipelineSide(int APort, const TSendTimes& ATimes) {
    TRoundCount count;
    TMQTTClient mainMQ("127.0.0.1:" + std::to_string(APort));
    mainMQ.OnProcessChannelPublish = [](const std::string& AText, const TJson& AFrameJA,
                                        const std::string& AChannelId, int32_t ADataCmd,
                                        const TJson& ADataJA) {
        DataDispatch().ProcessChannelPublish(AText, AFrameJA, AChannelId, ADataCmd, ADataJA);
    };
    // As a screen of the list would: its own data id, the element itself rather than its item array.
    const auto subscription =
        SubscribeItemChange(kDataId, [&](const void*, const TMsgCustomItemChange& AMsg) {
            if (const auto item = AMsg.Item<TTotalPickUpData>()) count.Add(item->Data().Idx, ATimes);
        });
    mainMQ.Start();

    std::string pending;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buf[4096];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buf, static_cast<size_t>(n));
        for (size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            const std::string reply = Command(line, count);
            if (reply.empty()) {
                QCoreApplication::quit();
                return;
            }
            Reply(reply);
        }
    });
    Reply("ready");
    QCoreApplication::exec();
    mainMQ.Stop();
    return 0;
}

// The bare side: the loop the program runs, without the program. One thread waits for the socket (and
// the parent's commands) and, once it is readable, reads packet by packet until the library finds it
// empty, as MainMQ does on the program's main loop; a callback reads the sequence number.
struct TBareSide {
    const TSendTimes* Times = nullptr;
    TRoundCount Count;
};

int RunBareSide(int APort, const TSendTimes& ATimes) {
    TBareSide side;
    side.Times = &ATimes;
    mosquitto_lib_init();
    // As MainMQ does it: a clean session, MQTT 5, the broker account.
    mosquitto* mosq = mosquitto_new(nullptr, true, &side);
    if (!mosq) return 1;
    mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_username_pw_set(mosq, testkit::Mosquitto::kUserName, testkit::Mosquitto::kPassword);
    mosquitto_connect_v5_callback_set(mosq,
                                      [](mosquitto* AMosq, void*, int ARc, int, const mosquitto_property*) {
                                          if (ARc == 0)
                                              mosquitto_subscribe_v5(AMosq, nullptr, kTopic, 0, 0, nullptr);
                                      });
    mosquitto_message_v5_callback_set(
        mosq, [](mosquitto*, void* AObj, const mosquitto_message* AMsg, const mosquitto_property*) {
            auto* s = static_cast<TBareSide*>(AObj);
            const int64_t seq =
                SequenceOf(static_cast<const char*>(AMsg->payload), static_cast<size_t>(AMsg->payloadlen));
            s->Count.Add(seq, *s->Times);
        });
    if (mosquitto_connect_async(mosq, "127.0.0.1", APort, 300) != MOSQ_ERR_SUCCESS) return 1;
    Reply("ready");
    std::string pending;
    bool running = true;
    int64_t nextMisc = NowNs();
    while (running) {
        const int sock = mosquitto_socket(mosq);
        pollfd p[2] = {{sock, static_cast<short>(POLLIN | (mosquitto_want_write(mosq) ? POLLOUT : 0)), 0},
                       {STDIN_FILENO, POLLIN, 0}};
        if (poll(p, 2, 1000) < 0 && errno != EINTR) return 1;
        if (p[0].revents & POLLOUT) mosquitto_loop_write(mosq, 1);
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            for (;;) {
                errno = 0;
                const int rc = mosquitto_loop_read(mosq, 1);
                if (rc != MOSQ_ERR_SUCCESS || errno == EAGAIN || errno == EWOULDBLOCK) break;
            }
        }
        if (NowNs() >= nextMisc) {  // keep-alive, once a second as MainMQ's timer
            mosquitto_loop_misc(mosq);
            nextMisc = NowNs() + 1'000'000'000;
        }
        if (p[1].revents & (POLLIN | POLLHUP)) {
            char buf[4096];
            const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) break;
            pending.append(buf, static_cast<size_t>(n));
            for (size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, eol);
                pending.erase(0, eol + 1);
                const std::string reply = Command(line, side.Count);
                if (reply.empty()) {
                    running = false;
                    break;
                }
                Reply(reply);
            }
        }
    }
    mosquitto_disconnect(mosq);
    mosquitto_destroy(mosq);
    mosquitto_lib_cleanup();
    return 0;
}

// ---- the parent: broker, publisher, children and the figures ------------------------------------

// A reading side as the parent sees it: a child process, its command pipe and its reply pipe.
class TSide {
  public:
    explicit TSide(std::string AName) : FName(std::move(AName)) {}
    ~TSide() { Stop(); }
    const std::string& Name() const { return FName; }

    bool Start(const std::string& AExe, int APort, const TSendTimes& ATimes) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<std::string> args{AExe,
                                      "--side",
                                      FName,
                                      "--port",
                                      std::to_string(APort),
                                      "--times-fd",
                                      std::to_string(ATimes.Fd()),
                                      "--capacity",
                                      std::to_string(ATimes.Capacity())};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&FPid, AExe.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        FIn = in[1];
        FOut = out[0];
        if (rc != 0) {
            FPid = -1;
            return false;
        }
        return Expect("ready", 20000).has_value();
    }

    void Stop() {
        if (FPid <= 0) return;
        kill(FPid, SIGCONT);
        Send("quit");
        bool gone = false;
        for (int i = 0; i < 300 && !gone; ++i) {
            gone = waitpid(FPid, nullptr, WNOHANG) == FPid;
            if (!gone) usleep(10000);
        }
        if (!gone) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
        FPid = -1;
        close(FIn);
        close(FOut);
    }

    void Pause() { kill(FPid, SIGSTOP); }
    void Resume() { kill(FPid, SIGCONT); }

    void Send(const std::string& ALine) {
        const std::string text = ALine + "\n";
        if (write(FIn, text.data(), text.size()) < 0) std::perror("PushPathBench: write to a side");
    }

    // The next reply that starts with AVerb, without the verb; nothing after ATimeoutMs.
    std::optional<std::string> Expect(const std::string& AVerb, int ATimeoutMs) {
        const int64_t deadline = NowNs() + static_cast<int64_t>(ATimeoutMs) * 1'000'000;
        for (;;) {
            for (size_t eol; (eol = FBuffer.find('\n')) != std::string::npos;) {
                std::string line = FBuffer.substr(0, eol);
                FBuffer.erase(0, eol + 1);
                if (line.rfind("@" + AVerb, 0) == 0) return line.substr(1 + AVerb.size());
            }
            const int64_t left = (deadline - NowNs()) / 1'000'000;
            if (left <= 0) return std::nullopt;
            pollfd p{FOut, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(FOut, buf, sizeof buf);
            if (n <= 0) return std::nullopt;
            FBuffer.append(buf, static_cast<size_t>(n));
        }
    }

    bool Arm(int64_t AFirst, int64_t ACount, bool ALatency = false) {
        Send("arm " + std::to_string(AFirst) + " " + std::to_string(ACount) + " " + (ALatency ? "1" : "0"));
        return Expect("armed", 10000).has_value();
    }

    struct TState {
        int64_t Received = 0, Unique = 0, Duplicated = 0, OutOfOrder = 0, LastNs = 0, DoneNs = 0;
        int64_t UserUs = 0, SysUs = 0, All = 0, Switches = 0, IoCalls = 0;
        bool Answered = false;
    };
    TState State() {
        TState s;
        Send("state");
        if (const auto reply = Expect("state", 10000)) {
            std::istringstream in(*reply);
            in >> s.Received >> s.Unique >> s.Duplicated >> s.OutOfOrder >> s.LastNs >> s.DoneNs >>
                s.UserUs >> s.SysUs >> s.All >> s.Switches >> s.IoCalls;
            s.Answered = !in.fail();
        }
        return s;
    }

    struct TLatency {
        int64_t Count = 0, P50 = 0, P99 = 0, Max = 0;
    };
    TLatency Latency() {
        TLatency l;
        Send("latency");
        if (const auto reply = Expect("latency", 10000)) {
            std::istringstream in(*reply);
            in >> l.Count >> l.P50 >> l.P99 >> l.Max;
        }
        return l;
    }

  private:
    std::string FName;
    pid_t FPid = -1;
    int FIn = -1, FOut = -1;
    std::string FBuffer;
};

// A libmosquitto connection driven by the thread that publishes (no network thread of its own).
class TPublisher {
  public:
    explicit TPublisher(TSendTimes& ATimes) : FTimes(ATimes) {}
    ~TPublisher() {
        if (!FMosq) return;
        mosquitto_disconnect(FMosq);
        mosquitto_destroy(FMosq);
    }

    bool Connect(int APort, const std::string& AHost = "127.0.0.1") {
        FMosq = mosquitto_new(nullptr, true, this);
        if (!FMosq) return false;
        mosquitto_int_option(FMosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
        mosquitto_int_option(FMosq, MOSQ_OPT_TCP_NODELAY, 1);
        mosquitto_username_pw_set(FMosq, testkit::Mosquitto::kFeedUserName,
                                  testkit::Mosquitto::kFeedPassword);
        mosquitto_connect_v5_callback_set(
            FMosq, [](mosquitto*, void* AObj, int ARc, int, const mosquitto_property*) {
                static_cast<TPublisher*>(AObj)->FConnected = ARc == 0;
            });
        mosquitto_publish_v5_callback_set(
            FMosq, [](mosquitto*, void* AObj, int AMid, int, const mosquitto_property*) {
                static_cast<TPublisher*>(AObj)->FAcked = AMid;
            });
        if (mosquitto_connect(FMosq, AHost.c_str(), APort, 60) != MOSQ_ERR_SUCCESS) return false;
        const int64_t deadline = NowNs() + 5'000'000'000;
        while (!FConnected && NowNs() < deadline) mosquitto_loop(FMosq, 50, 1);
        return FConnected;
    }

    // The one frame to leave out or to send twice (-1: none).
    int64_t DropSeq = -1, DupSeq = -1;

    struct TRun {
        int64_t Published = 0;  // frames handed to the socket, the broker through with all of them
        int64_t StartNs = 0, EndNs = 0;
        bool Ok = false;
    };

    // Publishes frames AFirst .. AFirst + ACount - 1 at ARate frames per second (0: flat out), stamping
    // each send time, then waits until the broker has taken them all (a QoS 1 publish behind them is
    // acknowledged).
    TRun Run(int64_t AFirst, int64_t ACount, double ARate) {
        TRun r;
        r.StartNs = NowNs();
        const double stepNs = ARate > 0 ? 1e9 / ARate : 0;
        for (int64_t i = 0; i < ACount; ++i) {
            const int64_t seq = AFirst + i;
            if (stepNs > 0) WaitUntil(r.StartNs + static_cast<int64_t>(static_cast<double>(i) * stepNs));
            FTimes.Set(seq, NowNs());
            if (seq == DropSeq) continue;
            const std::string text = Frame(seq);
            for (int copies = seq == DupSeq ? 2 : 1; copies > 0; --copies) {
                const int rc = mosquitto_publish_v5(FMosq, nullptr, kTopic, static_cast<int>(text.size()),
                                                    text.data(), 0, false, nullptr);
                if (rc != MOSQ_ERR_SUCCESS) {
                    std::fprintf(stderr, "PushPathBench: publish failed: %s\n", mosquitto_strerror(rc));
                    return r;
                }
            }
            ++r.Published;
            // What the library could not write at once, and the keep-alive.
            if (i % 256 == 255 || mosquitto_want_write(FMosq)) mosquitto_loop(FMosq, 0, 1);
        }
        r.Ok = Sync();
        r.EndNs = NowNs();
        return r;
    }

  private:
    static void WaitUntil(int64_t ANs) {
        for (;;) {
            const int64_t left = ANs - NowNs();
            if (left <= 0) return;
            if (left > 200'000)
                std::this_thread::sleep_for(std::chrono::nanoseconds(left - 100'000));
            else
                std::this_thread::yield();
        }
    }

    // A QoS 1 publish behind the frames: the broker acknowledges it once it has handled every frame
    // before it (one connection keeps its order).
    bool Sync() {
        int mid = 0;
        if (mosquitto_publish_v5(FMosq, &mid, kMarkTopic, 1, "x", 1, false, nullptr) != MOSQ_ERR_SUCCESS)
            return false;
        const int64_t deadline = NowNs() + 60'000'000'000;
        while (FAcked != mid && NowNs() < deadline) mosquitto_loop(FMosq, 10, 1);
        return FAcked == mid;
    }

    TSendTimes& FTimes;
    mosquitto* FMosq = nullptr;
    bool FConnected = false;
    int FAcked = 0;
};

int64_t ArgValue(int argc, char** argv, const char* AName, int64_t ADefault) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], AName) == 0) return std::max<int64_t>(1, std::atoll(argv[i + 1]));
    return ADefault;
}

std::string ArgText(int argc, char** argv, const char* AName) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], AName) == 0) return argv[i + 1];
    return {};
}

bool HasArg(int argc, char** argv, const char* AName) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], AName) == 0) return true;
    return false;
}

int Fail(const char* AWhat) {
    std::fprintf(stderr, "PushPathBench: %s\n", AWhat);
    return 1;
}

double Median(std::vector<double> AValues) {
    if (AValues.empty()) return 0;
    std::sort(AValues.begin(), AValues.end());
    const size_t n = AValues.size();
    return n % 2 ? AValues[n / 2] : (AValues[n / 2 - 1] + AValues[n / 2]) / 2;
}

// One side's reading of one round.
struct TReading {
    bool Ok = false;
    std::string Fault;             // why the round failed
    double Rate = 0;               // frames per second
    double UserUs = 0, SysUs = 0;  // CPU per frame
    double CpuUs() const { return UserUs + SysUs; }
};

// Polls ASide until it has read ACount frames of the round, or nothing more came for two seconds, then
// gives its reading timed from AStartNs. A short wait after the last expected frame lets a duplicate
// or a straggler show.
TReading Collect(TSide& ASide, int64_t ACount, int64_t AStartNs) {
    TReading r;
    TSide::TState s;
    int64_t lastProgressNs = NowNs(), lastReceived = -1;
    for (;;) {
        s = ASide.State();
        if (!s.Answered) {
            r.Fault = "no answer";
            return r;
        }
        if (s.Received >= ACount) break;
        if (s.Received != lastReceived) {
            lastReceived = s.Received;
            lastProgressNs = NowNs();
        } else if (NowNs() - lastProgressNs > 2'000'000'000) {
            break;
        }
        usleep(5000);
    }
    usleep(200000);
    const int64_t doneNs = s.DoneNs, userUs = s.UserUs, sysUs = s.SysUs;
    s = ASide.State();
    const int64_t missing = ACount - s.Unique;
    if (missing > 0 || s.Duplicated > 0 || s.OutOfOrder > 0 || doneNs == 0) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "received %lld of %lld: %lld missing, %lld duplicated, %lld out of order",
                      static_cast<long long>(s.Received), static_cast<long long>(ACount),
                      static_cast<long long>(missing), static_cast<long long>(s.Duplicated),
                      static_cast<long long>(s.OutOfOrder));
        r.Fault = text;
        return r;
    }
    r.Ok = true;
    r.Rate =
        doneNs > AStartNs ? static_cast<double>(ACount) * 1e9 / static_cast<double>(doneNs - AStartNs) : 0;
    r.UserUs = static_cast<double>(userUs) / static_cast<double>(ACount);
    r.SysUs = static_cast<double>(sysUs) / static_cast<double>(ACount);
    return r;
}

std::string Describe(const TReading& AReading) {
    if (!AReading.Ok) return "FAILED (" + AReading.Fault + ")";
    char text[160];
    std::snprintf(text, sizeof text, "%7.0f frames/s  CPU %5.2f us/frame (user %5.2f, sys %5.2f)",
                  AReading.Rate, AReading.CpuUs(), AReading.UserUs, AReading.SysUs);
    return text;
}

// The paced mode's rates, and its runs at each rate: a short and a long one.
constexpr double kPacedRates[] = {5000, 20000};
// Paced, each repetition's pipeline against the same repetition's bare reader: CPU per frame at most
// this many times the bare reader's, and publish -> read p99 at most this much above the bare reader's.
constexpr double kPacedGoal = 0.30;
constexpr double kPacedLatencyGoalUs = 2000;
constexpr int64_t kPacedProbeFrames = 500;

// One side's marginal cost of a frame at a steady rate.
struct TPacedFigures {
    bool Ok = false;
    std::string Fault;
    double CpuUs = 0, Switches = 0, IoCalls = 0;  // per frame
    double Achieved = 0;                          // the long run's publish rate
    double LatencyP50Us = 0, LatencyP99Us = 0;    // the long run's frames, publish -> read
};

// ASide alone, in a fresh process: its subscription made live with slow probe frames, a warm-up at the
// rate (every code into the list), then a short and a long run at the rate. What the long run costs
// beyond the short one, over its extra frames, is the cost of a frame with start-up, arming and the
// collection left out.
TPacedFigures PacedSide(const std::string& AName, const std::string& AExe, int APort, TSendTimes& ATimes,
                        TPublisher& APublisher, int64_t& ANextSeq, double ARate, int64_t AShort,
                        int64_t ALong) {
    TPacedFigures f;
    TSide side(AName);
    if (!side.Start(AExe, APort, ATimes)) {
        f.Fault = "did not start";
        return f;
    }
    const int64_t probeFirst = ANextSeq;
    side.Arm(probeFirst, kPacedProbeFrames);
    bool live = false;
    for (int64_t i = 0; i < kPacedProbeFrames && !live; ++i) {
        APublisher.Run(probeFirst + i, 1, 0);
        usleep(20000);
        live = side.State().Received > 0;
    }
    ANextSeq = probeFirst + kPacedProbeFrames;
    if (!live) {
        f.Fault = "did not subscribe";
        return f;
    }
    const int64_t warm = std::max<int64_t>(2000, static_cast<int64_t>(ARate) / 2);
    side.Arm(ANextSeq, warm);
    APublisher.Run(ANextSeq, warm, ARate);
    const TReading warmed = Collect(side, warm, 0);
    ANextSeq += warm;
    if (!warmed.Ok) {
        f.Fault = "warm-up: " + warmed.Fault;
        return f;
    }
    TSide::TState totals[2];
    const int64_t counts[2] = {AShort, ALong};
    for (int k = 0; k < 2; ++k) {
        const int64_t first = ANextSeq;
        side.Arm(first, counts[k], k == 1);
        const TPublisher::TRun run = APublisher.Run(first, counts[k], ARate);
        ANextSeq += counts[k];
        const TReading r = Collect(side, counts[k], run.StartNs);
        if (!run.Ok || !r.Ok) {
            f.Fault = run.Ok ? r.Fault : "the broker did not take the frames";
            return f;
        }
        totals[k] = side.State();
        if (k == 1) {
            f.Achieved = static_cast<double>(counts[k] - 1) * 1e9 /
                         static_cast<double>(ATimes.Get(first + counts[k] - 1) - ATimes.Get(first));
            const TSide::TLatency l = side.Latency();
            f.LatencyP50Us = static_cast<double>(l.P50) / 1e3;
            f.LatencyP99Us = static_cast<double>(l.P99) / 1e3;
        }
    }
    const double extra = static_cast<double>(ALong - AShort);
    f.CpuUs =
        static_cast<double>(totals[1].UserUs + totals[1].SysUs - totals[0].UserUs - totals[0].SysUs) / extra;
    f.Switches = static_cast<double>(totals[1].Switches - totals[0].Switches) / extra;
    f.IoCalls = static_cast<double>(totals[1].IoCalls - totals[0].IoCalls) / extra;
    f.Ok = true;
    return f;
}

// Frames the paced mode publishes at most.
int64_t PacedCapacity(int64_t AReps, int64_t ALongSeconds) {
    int64_t total = 0;
    for (const double rate : kPacedRates) {
        const auto r = static_cast<int64_t>(rate);
        total += 2 * AReps * (kPacedProbeFrames + std::max<int64_t>(2000, r / 2) + r + r * ALongSeconds);
    }
    return total;
}

// The paced mode: at each rate, AReps repetitions of each side alone (taking turns at going first),
// marginal CPU per frame, medians, and the ratio of the medians. False when a run failed.
bool RunPaced(const std::string& AExe, int APort, TSendTimes& ATimes, TPublisher& APublisher,
              int64_t& ANextSeq, int64_t AReps, int64_t ALongSeconds) {
    std::printf(
        "paced: a publisher at a steady rate; each side alone in a fresh process, a short run (1 s) and a "
        "long run (%lld s) at the rate, cost per frame = (long - short) / extra frames, median of %lld "
        "repetitions\n",
        static_cast<long long>(ALongSeconds), static_cast<long long>(AReps));
    bool ok = true;
    for (const double rate : kPacedRates) {
        const auto shortRun = static_cast<int64_t>(rate);
        const int64_t longRun = shortRun * ALongSeconds;
        std::vector<double> cpu[2], switches[2], io[2], p50[2], p99[2];
        std::vector<double> paired, pairedIo;  // pipeline / bare of the repetitions where both ran
        std::vector<double> pairedP99;         // pipeline's p99 - bare's, the same repetitions
        const char* names[2] = {"pipeline", "bare"};
        for (int64_t rep = 0; rep < AReps; ++rep) {
            TPacedFigures figures[2];
            for (int k = 0; k < 2; ++k) {
                const int i = (static_cast<int>(rep) + k) % 2;
                const TPacedFigures f =
                    PacedSide(names[i], AExe, APort, ATimes, APublisher, ANextSeq, rate, shortRun, longRun);
                figures[i] = f;
                if (!f.Ok) {
                    ok = false;
                    std::printf("  %5.0f/s  rep %lld  %-9s FAILED (%s)\n", rate,
                                static_cast<long long>(rep + 1), names[i], f.Fault.c_str());
                    continue;
                }
                cpu[i].push_back(f.CpuUs);
                switches[i].push_back(f.Switches);
                io[i].push_back(f.IoCalls);
                p50[i].push_back(f.LatencyP50Us);
                p99[i].push_back(f.LatencyP99Us);
                std::printf(
                    "  %5.0f/s  rep %lld  %-9s CPU %6.2f us/frame  publish -> read median %6.0f us  p99 "
                    "%7.0f "
                    "us  context switches %5.2f/frame  read+write calls %5.2f/frame  (published at %.0f/s)\n",
                    rate, static_cast<long long>(rep + 1), names[i], f.CpuUs, f.LatencyP50Us, f.LatencyP99Us,
                    f.Switches, f.IoCalls, f.Achieved);
            }
            if (figures[0].Ok && figures[1].Ok && figures[1].CpuUs > 0) {
                paired.push_back(figures[0].CpuUs / figures[1].CpuUs);
                pairedIo.push_back(figures[0].IoCalls - figures[1].IoCalls);
                pairedP99.push_back(figures[0].LatencyP99Us - figures[1].LatencyP99Us);
                std::printf(
                    "  %5.0f/s  rep %lld  ratio pipeline/bare CPU per frame %.2f  p99 pipeline - bare %+.0f "
                    "us\n",
                    rate, static_cast<long long>(rep + 1), paired.back(), pairedP99.back());
            }
        }
        for (int i = 0; i < 2; ++i)
            std::printf(
                "  %5.0f/s  median    %-9s CPU %6.2f us/frame  publish -> read median %6.0f us  p99 %7.0f us "
                " "
                "context switches %5.2f/frame  read+write calls %5.2f/frame\n",
                rate, names[i], Median(cpu[i]), Median(p50[i]), Median(p99[i]), Median(switches[i]),
                Median(io[i]));
        if (paired.empty()) {
            std::printf("ratio pipeline/bare paced %.0f/s: no figure\n", rate);
            std::printf(
                "goal: pipeline CPU per frame at most %.2f x the bare reader's at %.0f/s: NOT met (no "
                "figure)\n",
                kPacedGoal, rate);
            std::printf(
                "goal: pipeline publish -> read p99 at most %.0f us above the bare reader's at %.0f/s: NOT "
                "met (no figure)\n",
                kPacedLatencyGoalUs, rate);
        } else {
            const double ratio = Median(paired);
            std::printf(
                "ratio pipeline/bare paced %.0f/s, paired rep by rep: median %.2f (min %.2f, max %.2f)\n",
                rate, ratio, *std::min_element(paired.begin(), paired.end()),
                *std::max_element(paired.begin(), paired.end()));
            std::printf("goal: pipeline CPU per frame at most %.2f x the bare reader's at %.0f/s: %s\n",
                        kPacedGoal, rate, ratio <= kPacedGoal ? "met" : "NOT met");
            const double moreIo = Median(pairedIo);
            std::printf(
                "goal: pipeline read+write calls per frame at most the bare reader's at %.0f/s (median "
                "difference %+.2f): %s\n",
                rate, moreIo, moreIo <= 0 ? "met" : "NOT met");
            const double later = Median(pairedP99);
            std::printf(
                "goal: pipeline publish -> read p99 at most %.0f us above the bare reader's at %.0f/s "
                "(paired rep by rep: median %+.0f us, min %+.0f, max %+.0f): %s\n",
                kPacedLatencyGoalUs, rate, later, *std::min_element(pairedP99.begin(), pairedP99.end()),
                *std::max_element(pairedP99.begin(), pairedP99.end()),
                later <= kPacedLatencyGoalUs ? "met" : "NOT met");
        }
        std::fflush(stdout);
    }
    return ok;
}

int RunParent(int argc, char** argv) {
    const int64_t frames = ArgValue(argc, argv, "--frames", 200000);
    const int64_t rounds = ArgValue(argc, argv, "--rounds", 5);
    const int64_t pacedFrames = ArgValue(argc, argv, "--paced-frames", 100000);
    const double rate = static_cast<double>(ArgValue(argc, argv, "--rate", 20000));
    const bool dropOne = HasArg(argc, argv, "--drop-one"), dupOne = HasArg(argc, argv, "--dup-one");
    const int64_t pacedReps = ArgValue(argc, argv, "--paced-reps", 5);
    const int64_t pacedSeconds = std::max<int64_t>(2, ArgValue(argc, argv, "--paced-seconds", 5));
    const bool pacedOnly = HasArg(argc, argv, "--paced-only");
    constexpr int64_t kWarmFrames = 20000;
    constexpr int64_t kProbeFrames = 2000;

    testkit::Mosquitto broker;
    // Every frame of a backlog stays queued for a stopped reader: no limit on the queue (QoS 0 included)
    // of a connected client whose socket is full.
    broker.AddConfig("max_queued_messages 0\nmax_queued_bytes 0\nqueue_qos0_messages true");
    if (!broker.Start()) return Fail("the broker did not start");

    const size_t capacity = static_cast<size_t>(kProbeFrames + kWarmFrames + 2 * rounds * frames +
                                                pacedFrames + PacedCapacity(pacedReps, pacedSeconds));
    TSendTimes times;
    if (!times.Create(capacity)) return Fail("no shared memory for the send times");
    TPublisher publisher(times);
    if (!publisher.Connect(broker.Port())) return Fail("the publisher could not connect");

    char exe[4096];
    const ssize_t exeLength = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (exeLength <= 0) return Fail("cannot find the program itself");
    exe[exeLength] = 0;
    int64_t nextSeq = 0;
    if (pacedOnly) {
        nextSeq = kProbeFrames + kWarmFrames + 2 * rounds * frames + pacedFrames;
        const bool ok = RunPaced(exe, broker.Port(), times, publisher, nextSeq, pacedReps, pacedSeconds);
        return ok ? 0 : 2;
    }
    TSide pipeline("pipeline"), bare("bare");
    TSide* const sides[2] = {&pipeline, &bare};
    for (TSide* side : sides)
        if (!side->Start(exe, broker.Port(), times))
            return Fail(("the " + side->Name() + " side did not start").c_str());

    // Slow probe frames until both sides read one: their subscriptions are live.
    {
        for (TSide* side : sides) side->Arm(0, kProbeFrames);
        bool live = false;
        for (; nextSeq < kProbeFrames && !live; ++nextSeq) {
            publisher.Run(nextSeq, 1, 0);
            usleep(20000);
            live = pipeline.State().Received > 0 && bare.State().Received > 0;
        }
        if (!live) return Fail("the sides did not subscribe");
        nextSeq = kProbeFrames;
    }
    // Warm-up: every code into the list, caches and allocators warm.
    for (TSide* side : sides) side->Arm(nextSeq, kWarmFrames);
    publisher.Run(nextSeq, kWarmFrames, 100000);
    for (TSide* side : sides)
        if (!Collect(*side, kWarmFrames, 0).Ok)
            return Fail(("the warm-up failed on the " + side->Name() + " side").c_str());
    nextSeq += kWarmFrames;

    std::printf(
        "PushPathBench: command 196 channel publishes on \"%s\", data id %d, %d item ids; %lld frames a "
        "round, %lld rounds\n",
        kTopic, kDataId, kCodeCount, static_cast<long long>(frames), static_cast<long long>(rounds));
    std::printf(
        "backlog: both sides stopped, %lld frames queued at the broker, each side resumed alone and timed "
        "from resume to its last frame\n",
        static_cast<long long>(frames));
    bool failed = false;
    std::vector<double> rateRatios, cpuRatios;
    std::vector<TReading> backlog[2], relay[2];
    for (int64_t round = 0; round < rounds; ++round) {
        // Backlog.
        const int64_t first = nextSeq;
        for (TSide* side : sides) side->Arm(first, frames);
        for (TSide* side : sides) side->Pause();
        publisher.DropSeq = dropOne && round == 0 ? first + frames / 2 : -1;
        publisher.DupSeq = dupOne && round == 0 ? first + frames / 2 : -1;
        const TPublisher::TRun run = publisher.Run(first, frames, 0);
        publisher.DropSeq = publisher.DupSeq = -1;
        nextSeq += frames;
        if (!run.Ok) {
            for (TSide* side : sides) side->Resume();
            return Fail("the broker did not take the frames");
        }
        TReading reading[2];
        for (int k = 0; k < 2; ++k) {
            const int i = (static_cast<int>(round) + k) % 2;  // the sides take turns at going first
            const int64_t resumeNs = NowNs();
            sides[i]->Resume();
            reading[i] = Collect(*sides[i], frames, resumeNs);
        }
        std::printf("  round %lld  pipeline %s\n            bare     %s\n", static_cast<long long>(round + 1),
                    Describe(reading[0]).c_str(), Describe(reading[1]).c_str());
        if (reading[0].Ok && reading[1].Ok) {
            rateRatios.push_back(reading[0].Rate / reading[1].Rate);
            cpuRatios.push_back(reading[0].CpuUs() / reading[1].CpuUs());
            std::printf("            ratio pipeline/bare: rate %.2f, CPU per frame %.2f\n", rateRatios.back(),
                        cpuRatios.back());
        } else {
            failed = true;
            std::printf("            round FAILED: no ratio\n");
        }
        for (int i = 0; i < 2; ++i) backlog[i].push_back(reading[i]);

        // Relay: both reading while the frames are published flat out.
        const int64_t relayFirst = nextSeq;
        for (TSide* side : sides) side->Arm(relayFirst, frames);
        const TPublisher::TRun relayRun = publisher.Run(relayFirst, frames, 0);
        nextSeq += frames;
        if (!relayRun.Ok) return Fail("the broker did not take the frames");
        for (int i = 0; i < 2; ++i) {
            relay[i].push_back(Collect(*sides[i], frames, relayRun.StartNs));
            if (!relay[i].back().Ok) failed = true;
        }
    }

    std::printf(
        "relay, for comparison: %lld frames published flat out, both sides reading; the broker's relay "
        "rate, not the readers'\n",
        static_cast<long long>(frames));
    for (int i = 0; i < 2; ++i) {
        std::printf("  %-9s", sides[i]->Name().c_str());
        for (const auto& r : relay[i]) {
            if (r.Ok)
                std::printf(" %.0f/s (%.2f us)", r.Rate, r.CpuUs());
            else
                std::printf(" FAILED");
        }
        std::printf("\n");
    }
    for (int i = 0; i < 2; ++i)
        for (const auto& r : relay[i])
            if (!r.Ok)
                std::printf("  %s: relay round FAILED (%s)\n", sides[i]->Name().c_str(), r.Fault.c_str());

    // Fixed rate, both reading.
    const int64_t pacedFirst = nextSeq;
    for (TSide* side : sides) side->Arm(pacedFirst, pacedFrames, true);
    const TPublisher::TRun paced = publisher.Run(pacedFirst, pacedFrames, rate);
    nextSeq += pacedFrames;
    const int64_t lastSeq = pacedFirst + pacedFrames - 1;
    const double achieved = static_cast<double>(pacedFrames - 1) * 1e9 /
                            static_cast<double>(times.Get(lastSeq) - times.Get(pacedFirst));
    std::printf("fixed rate %.0f frames/s, %lld frames, both reading: publisher held %.0f frames/s\n", rate,
                static_cast<long long>(pacedFrames), achieved);
    const bool rateHeld = paced.Ok && achieved >= 0.98 * rate;
    for (TSide* side : sides) {
        const TReading r = Collect(*side, pacedFrames, times.Get(pacedFirst));
        const TSide::TState s = side->State();
        const double lagMs = static_cast<double>(s.LastNs - times.Get(lastSeq)) / 1e6;
        const TSide::TLatency l = side->Latency();
        if (!r.Ok) {
            failed = true;
            std::printf("  %-9s FAILED (%s)\n", side->Name().c_str(), r.Fault.c_str());
        } else if (!rateHeld) {
            std::printf("  %-9s rate not held (%.0f of %.0f frames/s): no latency\n", side->Name().c_str(),
                        achieved, rate);
        } else if (lagMs > 20) {
            std::printf("  %-9s a backlog built up (last frame read %.1f ms after its publish): no latency\n",
                        side->Name().c_str(), lagMs);
        } else {
            std::printf(
                "  %-9s publish -> read  median %6.0f us  p99 %7.0f us  max %7.0f us  (last frame %.2f ms; "
                "CPU %.2f us/frame)\n",
                side->Name().c_str(), static_cast<double>(l.P50) / 1e3, static_cast<double>(l.P99) / 1e3,
                static_cast<double>(l.Max) / 1e3, lagMs, r.CpuUs());
        }
    }

    if (rateRatios.empty()) {
        std::printf("ratio pipeline/bare (median of rounds): no round without faults\n");
    } else {
        const double cpu = Median(cpuRatios);
        std::printf("ratio pipeline/bare (median of rounds): backlog rate %.2f, CPU per frame %.2f\n",
                    Median(rateRatios), cpu);
        std::printf("goal: pipeline CPU per frame at most %.1f x the bare subscriber's: %s\n", kCpuGoal,
                    cpu <= kCpuGoal ? "met" : "NOT met");
    }
    std::fflush(stdout);
    // The paced mode has each side alone: the two readers of the phases above go first.
    for (TSide* side : sides) side->Stop();
    if (!RunPaced(exe, broker.Port(), times, publisher, nextSeq, pacedReps, pacedSeconds)) failed = true;
    if (failed) std::printf("PushPathBench: FAILED: frames were lost, duplicated or reordered (see above)\n");
    std::fflush(stdout);
    return failed ? 2 : 0;
}

// Only the publisher, for a program that reads the frames itself: ASeconds of frames at ARate to the
// broker at AHostPort.
int RunPublishOnly(const std::string& AHostPort, double ARate, int64_t ASeconds) {
    const auto colon = AHostPort.rfind(':');
    if (colon == std::string::npos) return Fail("--publish takes host:port");
    const int64_t count = static_cast<int64_t>(ARate) * ASeconds;
    TSendTimes times;
    if (!times.Create(static_cast<size_t>(count))) return Fail("no memory for the send times");
    TPublisher publisher(times);
    if (!publisher.Connect(std::atoi(AHostPort.c_str() + colon + 1), AHostPort.substr(0, colon)))
        return Fail("the publisher could not connect");
    const TPublisher::TRun run = publisher.Run(0, count, ARate);
    const double seconds = static_cast<double>(run.EndNs - run.StartNs) / 1e9;
    std::printf("published %lld frames in %.2f s: %.0f frames/s\n", static_cast<long long>(run.Published),
                seconds, seconds > 0 ? static_cast<double>(run.Published) / seconds : 0.0);
    return run.Ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string publishTo = ArgText(argc, argv, "--publish");
    if (!publishTo.empty())
        return RunPublishOnly(publishTo, static_cast<double>(ArgValue(argc, argv, "--rate", 20000)),
                              ArgValue(argc, argv, "--seconds", 20));
    const std::string side = ArgText(argc, argv, "--side");
    if (side.empty()) {
        signal(SIGPIPE, SIG_IGN);
        return RunParent(argc, argv);
    }
    TSendTimes times;
    if (!times.Open(static_cast<int>(ArgValue(argc, argv, "--times-fd", -1)),
                    static_cast<size_t>(ArgValue(argc, argv, "--capacity", 1))))
        return Fail("cannot map the send times");
    const int port = static_cast<int>(ArgValue(argc, argv, "--port", 0));
    if (side == "bare") return RunBareSide(port, times);
    QCoreApplication app(argc, argv);
    int rc;
    {
        testkit::TempBaseDir base;
        rc = RunPipelineSide(port, times);
    }
    ShutdownLog();
    return rc;
}
