// The road of one server push, measured end to end on this machine: item changes (data command 196)
// published on the broker's "CD" channel, as the market-data servers publish them, against
//   (a) mosquitto_sub receiving the same publishes: what the transport delivers here, and
//   (b) the program's own road: MainMQ (TMQTTClient) -> DataDispatch().ProcessChannelPublish -> the
//       combined pick-up list (data id 226, "종합포착") -> TMsgCustomItemChange on the default
//       message manager.
// Two phases on one broker: frames at a fixed rate to both (latency from publish to the change message
// and to mosquitto_sub's output line, median and 99th percentile), then rounds of N frames published
// flat out to each subscriber alone (rates of (a) and (b), best round of each, and their ratio).
//
// Every frame changes its record: 100 stock codes take turns, and each visit of a code changes its
// signal flags, so each frame is an add (first visit) or an update that the list announces. The
// list's order number (second element of the item array) carries the frame's sequence number, which
// keys the table of send times.
//
// Run (figures from a Release build; the ASan build only checks that it builds):
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOK_SANITIZE=OFF
//   cmake --build build-rel --target PushPathBench
//   build-rel/bench/PushPathBench [--frames N] [--rounds N] [--paced-frames N] [--rate FPS]
// Defaults: 3 rounds of 200000 frames flat out, 100000 frames at 20000 frames/s; about 15 s in all.
// Needs /usr/sbin/mosquitto, /usr/bin/mosquitto_passwd and /usr/bin/mosquitto_sub (Debian's
// mosquitto and mosquitto-clients). Logs go to a temporary base folder.
#include <fcntl.h>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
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
constexpr int kDataId = 226;  // TotalPickUpItems
constexpr int kCodeCount = 100;

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The frame of sequence number ASeq, the AVisit-th of its item set:
// [3, "CD", 196, [226, code, change type, [code, ASeq, IsSP, IsChart, IsPerf]]]. The codes take turns
// and each visit of a code changes its flags, so every frame adds its code (first visit) or changes
// it. Set 0 goes to MainMQ; set 1, other codes, to mosquitto_sub alone, so that the frames MainMQ
// misses meanwhile leave no gaps in its codes' visits.
std::string Frame(int64_t ASeq, int ASet, int64_t AVisit) {
    const int64_t round = AVisit / kCodeCount;
    const int flags = static_cast<int>(round % 7) + 1;  // 1..7: never the same twice in a row
    char code[8];
    std::snprintf(code, sizeof code, "%06d", 20 + ASet + 2467 * static_cast<int>(AVisit % kCodeCount));
    char text[128];
    const int n = std::snprintf(text, sizeof text, "[3,\"%s\",196,[%d,\"%s\",%d,[\"%s\",%lld,%d,%d,%d]]]",
                                kTopic, kDataId, code, round == 0 ? 0 : 1, code, static_cast<long long>(ASeq),
                                flags & 1, (flags >> 1) & 1, (flags >> 2) & 1);
    return std::string(text, static_cast<size_t>(n));
}

// Send time of every sequence number, written by the publisher and read by the main thread.
class TSendTimes {
  public:
    explicit TSendTimes(size_t ACapacity)
        : FTimes(new std::atomic<int64_t>[ACapacity]), FCapacity(ACapacity) {
        for (size_t i = 0; i < ACapacity; ++i) FTimes[i].store(0, std::memory_order_relaxed);
    }
    size_t Capacity() const { return FCapacity; }
    void Set(int64_t ASeq, int64_t ANs) {
        FTimes[static_cast<size_t>(ASeq)].store(ANs, std::memory_order_release);
    }
    int64_t Get(int64_t ASeq) const {
        if (ASeq < 0 || static_cast<size_t>(ASeq) >= FCapacity) return 0;
        return FTimes[static_cast<size_t>(ASeq)].load(std::memory_order_acquire);
    }

  private:
    std::unique_ptr<std::atomic<int64_t>[]> FTimes;
    size_t FCapacity;
};

// A libmosquitto connection driven by the thread that publishes (no network thread of its own): a
// publish goes out in the publishing call.
class TPublisher {
  public:
    explicit TPublisher(TSendTimes& ATimes) : FTimes(ATimes) {}
    ~TPublisher() {
        if (!FMosq) return;
        mosquitto_disconnect(FMosq);
        mosquitto_destroy(FMosq);
    }

    bool Connect(int APort) {
        FMosq = mosquitto_new(nullptr, true, this);
        if (!FMosq) return false;
        mosquitto_int_option(FMosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
        mosquitto_int_option(FMosq, MOSQ_OPT_TCP_NODELAY, 1);
        mosquitto_username_pw_set(FMosq, testkit::Mosquitto::kUserName, testkit::Mosquitto::kPassword);
        mosquitto_connect_callback_set(FMosq, [](mosquitto*, void* AObj, int ARc) {
            static_cast<TPublisher*>(AObj)->FConnected = ARc == 0;
        });
        if (mosquitto_connect(FMosq, "127.0.0.1", APort, 60) != MOSQ_ERR_SUCCESS) return false;
        const int64_t deadline = NowNs() + 5'000'000'000;
        while (!FConnected && NowNs() < deadline) mosquitto_loop(FMosq, 50, 1);
        return FConnected;
    }

    // Publishes frames AFirst.. of item set ASet until ACount are out at ARate frames per second (0:
    // flat out), stamping each send time. AStop ends it early. Gives the number published.
    int64_t Run(int64_t AFirst, int64_t ACount, int ASet, double ARate, const std::atomic<bool>& AStop) {
        const int64_t start = NowNs();
        const double stepNs = ARate > 0 ? 1e9 / ARate : 0;
        int64_t i = 0;
        for (; i < ACount && !AStop.load(std::memory_order_relaxed); ++i) {
            const int64_t seq = AFirst + i;
            if (static_cast<size_t>(seq) >= FTimes.Capacity()) break;
            const std::string text = Frame(seq, ASet, FVisits[ASet]++);
            if (stepNs > 0) WaitUntil(start + static_cast<int64_t>(static_cast<double>(i) * stepNs));
            FTimes.Set(seq, NowNs());
            const int rc = mosquitto_publish_v5(FMosq, nullptr, kTopic, static_cast<int>(text.size()),
                                                text.data(), 0, false, nullptr);
            if (rc != MOSQ_ERR_SUCCESS) {
                std::fprintf(stderr, "publish failed: %s\n", mosquitto_strerror(rc));
                break;
            }
            // Whatever the broker sends (nothing for QoS 0) and the keep-alive.
            if (i % 1024 == 1023) mosquitto_loop(FMosq, 0, 1);
        }
        Flush();
        return i;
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

    void Flush() {
        const int64_t deadline = NowNs() + 2'000'000'000;
        while (mosquitto_want_write(FMosq) && NowNs() < deadline) mosquitto_loop(FMosq, 10, 1);
    }

    TSendTimes& FTimes;
    int64_t FVisits[2] = {0, 0};  // frames published so far of each item set
    mosquitto* FMosq = nullptr;
    bool FConnected = false;
};

// mosquitto_sub on the same topic, its output read by a thread of its own: lines (one per publish)
// counted, and for a range of sequence numbers the latency from publish to the line's arrival.
class TMosquittoSub {
  public:
    explicit TMosquittoSub(const TSendTimes& ATimes) : FTimes(ATimes) {}
    ~TMosquittoSub() { Stop(); }

    bool Start(int APort) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        const std::string port = std::to_string(APort);
        std::vector<std::string> args{"/usr/bin/mosquitto_sub",
                                      "-h",
                                      "127.0.0.1",
                                      "-p",
                                      port,
                                      "-V",
                                      "mqttv5",
                                      "-q",
                                      "0",
                                      "-u",
                                      testkit::Mosquitto::kUserName,
                                      "-P",
                                      testkit::Mosquitto::kPassword,
                                      "-t",
                                      kTopic};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            FPid = -1;
            return false;
        }
        FFd = fds[0];
        FReader = std::thread([this] { Read(); });
        return true;
    }

    void Stop() {
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
            FPid = -1;
        }
        if (FReader.joinable()) FReader.join();
        if (FFd >= 0) close(FFd);
        FFd = -1;
    }

    int64_t Lines() const { return FLines.load(std::memory_order_acquire); }
    int64_t LastLineTime() const { return FLastTime.load(std::memory_order_acquire); }
    // Records the time at which the line count reaches ACount; TimeOfMark gives it (0 before).
    void MarkAt(int64_t ACount) {
        FMarkTime.store(0);
        FMark.store(ACount);
    }
    int64_t TimeOfMark() const { return FMarkTime.load(std::memory_order_acquire); }

    // Latencies of the frames AFirst .. AFirst + ACount - 1 from now on.
    void KeepLatency(int64_t AFirst, int64_t ACount) {
        std::lock_guard<std::mutex> g(FMutex);
        FLatency.clear();
        FFirst = AFirst;
        FLast = AFirst + ACount - 1;
    }
    std::vector<int64_t> Latency() {
        std::lock_guard<std::mutex> g(FMutex);
        FFirst = 0;
        FLast = -1;
        return std::move(FLatency);
    }

  private:
    // The sequence number of a frame line: the element after the seventh comma.
    static int64_t SequenceOf(const char* ALine, const char* AEnd) {
        int commas = 0;
        for (const char* p = ALine; p < AEnd; ++p)
            if (*p == ',' && ++commas == 7) return std::strtoll(p + 1, nullptr, 10);
        return -1;
    }

    void Read() {
        std::vector<char> buf(1 << 16);
        std::string partial;
        for (;;) {
            const ssize_t n = read(FFd, buf.data(), buf.size());
            if (n <= 0) break;
            const int64_t now = NowNs();
            int64_t lines = FLines.load(std::memory_order_relaxed);
            const int64_t mark = FMark.load(std::memory_order_acquire);
            std::lock_guard<std::mutex> g(FMutex);
            const char* end = buf.data() + n;
            const char* line = buf.data();
            for (const char* p = line;
                 (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))));
                 line = ++p) {
                if (++lines == mark) FMarkTime.store(now, std::memory_order_release);
                if (FLast < 0) {
                    partial.clear();
                    continue;
                }
                int64_t seq;
                if (partial.empty()) {
                    seq = SequenceOf(line, p);
                } else {
                    partial.append(line, p);
                    seq = SequenceOf(partial.data(), partial.data() + partial.size());
                    partial.clear();
                }
                if (seq >= FFirst && seq <= FLast) FLatency.push_back(now - FTimes.Get(seq));
            }
            partial.append(line, end);
            FLastTime.store(now, std::memory_order_release);
            FLines.store(lines, std::memory_order_release);
        }
    }

    const TSendTimes& FTimes;
    pid_t FPid = -1;
    int FFd = -1;
    std::thread FReader;
    std::atomic<int64_t> FLines{0};
    std::atomic<int64_t> FLastTime{0};
    std::atomic<int64_t> FMark{-1};
    std::atomic<int64_t> FMarkTime{0};
    std::mutex FMutex;
    int64_t FFirst = 0, FLast = -1;
    std::vector<int64_t> FLatency;
};

// The change messages of the list, as they reach a subscriber on the default message manager.
struct TChangeCounter {
    int64_t First = 0, Last = -1;  // the sequence numbers counted
    int64_t Received = 0;
    int64_t LastTime = 0;
    std::vector<int64_t> LatencyNs;  // per received frame of the range
    bool KeepLatency = false;
    int64_t Any = 0;  // every change message of the list, also outside the range

    void Reset(int64_t AFirst, int64_t ACount, bool AKeepLatency) {
        First = AFirst;
        Last = AFirst + ACount - 1;
        Received = 0;
        LastTime = 0;
        KeepLatency = AKeepLatency;
        LatencyNs.clear();
        if (AKeepLatency) LatencyNs.reserve(static_cast<size_t>(ACount));
    }
};

// Runs the main loop until ADone holds (checked every few milliseconds) or ATimeoutMs pass.
bool RunLoopUntil(const std::function<bool()>& ADone, int ATimeoutMs) {
    if (ADone()) return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(2);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (ADone()) loop.quit();
    });
    QTimer::singleShot(ATimeoutMs, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    return ADone();
}

double Percentile(std::vector<int64_t>& AValues, double AP) {
    if (AValues.empty()) return 0;
    const size_t k =
        std::min(AValues.size() - 1, static_cast<size_t>(AP * static_cast<double>(AValues.size())));
    std::nth_element(AValues.begin(), AValues.begin() + static_cast<std::ptrdiff_t>(k), AValues.end());
    return static_cast<double>(AValues[k]);
}

int64_t ArgValue(int argc, char** argv, const char* AName, int64_t ADefault) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], AName) == 0) return std::max<int64_t>(1, std::atoll(argv[i + 1]));
    return ADefault;
}

int Fail(const char* AWhat) {
    std::fprintf(stderr, "PushPathBench: %s\n", AWhat);
    return 1;
}

struct TLatency {
    double Median = 0, P99 = 0, Max = 0;  // microseconds
    size_t Count = 0;
};

TLatency Summarize(std::vector<int64_t> AValues) {
    TLatency r;
    r.Count = AValues.size();
    if (AValues.empty()) return r;
    r.Max = static_cast<double>(*std::max_element(AValues.begin(), AValues.end())) / 1000.0;
    r.P99 = Percentile(AValues, 0.99) / 1000.0;
    r.Median = Percentile(AValues, 0.5) / 1000.0;
    return r;
}

int RunBench(int argc, char** argv) {
    const int64_t flatFrames = ArgValue(argc, argv, "--frames", 200000);
    const int64_t pacedFrames = ArgValue(argc, argv, "--paced-frames", 100000);
    const double rate = static_cast<double>(ArgValue(argc, argv, "--rate", 20000));
    const int64_t rounds = ArgValue(argc, argv, "--rounds", 3);
    constexpr int64_t kWarmFrames = 20000;
    constexpr int64_t kMaxProbes = 1000;

    testkit::Mosquitto broker;
    if (!broker.Start()) return Fail("the broker did not start");

    TSendTimes times(static_cast<size_t>((2 + 2 * rounds) * kMaxProbes + kWarmFrames +
                                         2 * rounds * flatFrames + pacedFrames));
    TPublisher publisher(times);
    if (!publisher.Connect(broker.Port())) return Fail("the publisher could not connect");

    TMosquittoSub sub(times);
    if (!sub.Start(broker.Port())) return Fail("mosquitto_sub did not start");

    TMQTTClient mainMQ(broker.HostPort());
    mainMQ.OnProcessChannelPublish = [](const std::string& AText, const TJson& AFrameJA,
                                        const std::string& AChannelId, int32_t ADataCmd,
                                        const TJson& ADataJA) {
        DataDispatch().ProcessChannelPublish(AText, AFrameJA, AChannelId, ADataCmd, ADataJA);
    };
    mainMQ.Start();
    if (!RunLoopUntil([&] { return mainMQ.IsConnected(); }, 10000)) return Fail("MainMQ did not connect");

    TChangeCounter counter;
    const auto subscription =
        Subscribe<TMsgCustomItemChange>([&](const void*, const TMsgCustomItemChange& AMsg) {
            if (AMsg.DataId != kDataId) return;
            const int64_t now = NowNs();
            ++counter.Any;
            const int64_t seq = JA::I64(AMsg.ItemJA, 1);
            if (seq < counter.First || seq > counter.Last) return;
            ++counter.Received;
            counter.LastTime = now;
            if (counter.KeepLatency) counter.LatencyNs.push_back(now - times.Get(seq));
        });

    int64_t nextSeq = 0;
    int itemSet = 0;  // 1 while MainMQ is off the channel
    // Publishes ACount frames (at ARate per second, 0: flat out) on a thread of its own while the main
    // loop runs until ADone also holds or the time-out passes. Gives the number of frames published.
    const auto publishWhile = [&](int64_t ACount, double ARate, const std::function<bool()>& ADone,
                                  int ATimeoutMs, bool AStopWhenDone = false) {
        std::atomic<bool> stop{false};
        std::atomic<bool> finished{false};
        int64_t sent = 0;
        const int64_t first = nextSeq;
        std::thread thread([&] {
            sent = publisher.Run(first, ACount, itemSet, ARate, stop);
            finished = true;
        });
        RunLoopUntil([&] { return (AStopWhenDone || finished.load()) && ADone(); }, ATimeoutMs);
        stop = true;
        thread.join();
        nextSeq += sent;
        return sent;
    };
    // Slow frames until ADone, then no more: a new subscription is live once a frame has come through.
    const auto probe = [&](const std::function<bool()>& ADone) {
        counter.Reset(nextSeq, kMaxProbes, false);
        publishWhile(kMaxProbes, 50, ADone, 15000, true);
        RunLoopUntil([] { return false; }, 100);  // a probe still on its way
        return ADone();
    };
    // Done when all have arrived, or when nothing more arrived for a second (publishes dropped).
    const auto allOrQuiet = [](const std::function<int64_t()>& AReceived, int64_t AExpected) {
        auto lastProgress = std::make_shared<int64_t>(NowNs());
        auto lastCount = std::make_shared<int64_t>(-1);
        return [=]() -> bool {
            const int64_t n = AReceived();
            if (n != *lastCount) {
                *lastCount = n;
                *lastProgress = NowNs();
            }
            return n >= AExpected || NowNs() - *lastProgress > 1'000'000'000;
        };
    };
    const auto perSecond = [](int64_t ACount, int64_t AStart, int64_t AEnd) {
        return AEnd > AStart ? static_cast<double>(ACount) * 1e9 / static_cast<double>(AEnd - AStart) : 0.0;
    };

    const int64_t subBefore = sub.Lines();
    if (!probe([&] { return counter.Received > 0 && sub.Lines() > subBefore; }))
        return Fail("the subscriptions did not come up");

    // Warm-up: every code into the list, caches and allocators warm.
    counter.Reset(nextSeq, kWarmFrames, false);
    publishWhile(
        kWarmFrames, 100000, [&] { return counter.Received == kWarmFrames; }, 10000);
    RunLoopUntil([&] { return sub.Lines() - subBefore >= nextSeq; }, 3000);

    // Phase 1: a fixed rate, both subscribed; latency from publish to the change message, and to
    // mosquitto_sub's line for comparison.
    const int64_t pacedFirst = nextSeq;
    counter.Reset(pacedFirst, pacedFrames, true);
    sub.KeepLatency(pacedFirst, pacedFrames);
    const int pacedTimeoutMs = static_cast<int>(static_cast<double>(pacedFrames) / rate * 1000) + 5000;
    const int64_t pacedSent = publishWhile(
        pacedFrames, rate, allOrQuiet([&] { return counter.Received; }, pacedFrames), pacedTimeoutMs);
    RunLoopUntil([&] { return sub.Lines() - subBefore >= nextSeq; }, 2000);
    const double pacedSeconds =
        static_cast<double>(times.Get(pacedFirst + pacedSent - 1) - times.Get(pacedFirst)) / 1e9;
    const TLatency pipeLatency = Summarize(std::move(counter.LatencyNs));
    const TLatency subLatency = Summarize(sub.Latency());

    // Phase 2, in rounds: flat out to (a) mosquitto_sub alone (MainMQ leaves the channel meanwhile),
    // then to (b) MainMQ alone. The best round of each counts: other load on the machine only slows.
    struct TFlat {
        double Rate = 0, PublisherRate = 0;
        int64_t Received = 0, Sent = 0;
    };
    std::vector<TFlat> subRounds, pipeRounds;
    int64_t strayToMainMQ = 0;
    for (int64_t round = 0; round < rounds; ++round) {
        mainMQ.UnSubscribe(kTopic);
        itemSet = 1;
        RunLoopUntil([] { return false; }, 300);
        if (round > 0) {
            const int64_t before = sub.Lines();
            if (!sub.Start(broker.Port())) return Fail("mosquitto_sub did not start");
            if (!probe([&] { return sub.Lines() > before; })) return Fail("mosquitto_sub did not subscribe");
        }
        TFlat a;
        const int64_t subBase = sub.Lines();
        const int64_t anyBefore = counter.Any;
        sub.MarkAt(subBase + flatFrames);
        const int64_t subStart = NowNs();
        a.Sent =
            publishWhile(flatFrames, 0, allOrQuiet([&] { return sub.Lines() - subBase; }, flatFrames), 30000);
        a.PublisherRate = perSecond(a.Sent, subStart, times.Get(nextSeq - 1));
        a.Received = sub.Lines() - subBase;
        a.Rate = perSecond(a.Received, subStart, sub.TimeOfMark() ? sub.TimeOfMark() : sub.LastLineTime());
        strayToMainMQ += counter.Any - anyBefore;
        sub.Stop();
        subRounds.push_back(a);

        mainMQ.SendChannelSubscribe(kTopic);
        itemSet = 0;
        if (!probe([&] { return counter.Received > 0; })) return Fail("MainMQ did not subscribe again");
        TFlat b;
        counter.Reset(nextSeq, flatFrames, false);
        const int64_t pipeStart = NowNs();
        b.Sent = publishWhile(flatFrames, 0, allOrQuiet([&] { return counter.Received; }, flatFrames), 30000);
        b.PublisherRate = perSecond(b.Sent, pipeStart, times.Get(nextSeq - 1));
        b.Received = counter.Received;
        b.Rate = perSecond(b.Received, pipeStart, counter.LastTime);
        pipeRounds.push_back(b);
    }

    const auto best = [](const std::vector<TFlat>& ARounds) {
        return *std::max_element(ARounds.begin(), ARounds.end(),
                                 [](const TFlat& x, const TFlat& y) { return x.Rate < y.Rate; });
    };
    const auto printRounds = [&](const char* AName, const std::vector<TFlat>& ARounds) {
        const TFlat b = best(ARounds);
        std::printf("  %-38s%8.0f frames/s (%lld of %lld received; publisher %.0f/s)  rounds:", AName, b.Rate,
                    static_cast<long long>(b.Received), static_cast<long long>(b.Sent), b.PublisherRate);
        for (const auto& r : ARounds) std::printf(" %.0f", r.Rate);
        std::printf("\n");
    };
    const double subRate = best(subRounds).Rate, pipeRate = best(pipeRounds).Rate;
    std::printf(
        "PushPathBench: command 196 channel publishes on \"%s\", data id %d (%d item ids; the list holds "
        "%d)\n",
        kTopic, kDataId, kCodeCount, TotalPickUpItems().Count());
    std::printf("flat out, %lld frames a round, each subscriber alone on the broker, best of %lld rounds:\n",
                static_cast<long long>(flatFrames), static_cast<long long>(rounds));
    printRounds("(a) mosquitto_sub", subRounds);
    printRounds("(b) MainMQ -> dispatch -> change msg", pipeRounds);
    std::printf("  ratio (b)/(a)                         %8.2f\n", subRate > 0 ? pipeRate / subRate : 0.0);
    if (strayToMainMQ > 0)
        std::printf("  (MainMQ still received %lld frames meant for (a) alone)\n",
                    static_cast<long long>(strayToMainMQ));
    std::printf("fixed rate %.0f frames/s, %lld frames in %.2f s, both subscribed:\n", rate,
                static_cast<long long>(pacedSent), pacedSeconds);
    std::printf(
        "  publish -> change message             median %5.0f us  p99 %6.0f us  max %6.0f us  (%zu "
        "received)\n",
        pipeLatency.Median, pipeLatency.P99, pipeLatency.Max, pipeLatency.Count);
    std::printf(
        "  publish -> mosquitto_sub's line       median %5.0f us  p99 %6.0f us  max %6.0f us  (%zu "
        "received)\n",
        subLatency.Median, subLatency.P99, subLatency.Max, subLatency.Count);
    std::fflush(stdout);

    mainMQ.Stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rc;
    {
        testkit::TempBaseDir base;
        rc = RunBench(argc, argv);
    }
    ShutdownLog();
    return rc;
}
