// What a stream of live candles costs the browser engine: the stock chart window's page and the order
// screen's small chart page, each with a year or five of day candles (232), then the trades of one stock at
// a steady rate, each sent as the order screen's chart sends it (today's candle, 234, and the stock's
// figures, 260, when the price moved; the chart window sends them with its header's refresh and the
// order screen's chart at most once a quarter second, both at most four times a second, which this
// stream bounds). The CPU of the engine's processes (the renderer's main
// thread, its compositor and raster threads, the rest) and of this process (the view's drawing), from /proc,
// over a quiet spell and over the stream; printed in % of one core and, for the stream less the quiet spell,
// in ms a trade.
//   ChartLiveBench [--rate 10] [--seconds 20] [--candles 1250] [--page stock|torv|both] [--picture PREFIX]
// --picture PREFIX measures nothing: after a fixed run of 40 trades it keeps a picture of each page as
// PREFIX-stock.png and PREFIX-torv.png, the same on every run (to hold two versions of the page side by
// side).
//   (QTWEBENGINE_DISABLE_SANDBOX=1 as root; a display, or QT_QPA_PLATFORM=offscreen)
#include <dirent.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PageBenchKit.h"
#include "foundation/JsonRW.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "kit/Kit.h"
#include "kit/LocalServer.h"

namespace {

using varnok::TJson;

// CPU seconds (user and system) of each thread group of a process tree, read from /proc.
struct TCpu {
    std::map<std::string, double> Seconds;  // by group
};

std::string ReadFile(const std::string& APath) {
    std::ifstream f(APath);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// utime + stime of a /proc stat line, in seconds.
double StatSeconds(const std::string& AStat) {
    const size_t close = AStat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream in(AStat.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; in >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::atof(field.c_str());
        if (i == 15) break;
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int ParentOf(int APid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(APid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream in(stat.substr(close + 2));
    std::string state;
    int parent = 0;
    in >> state >> parent;
    return parent;
}

std::vector<int> Numbers(const std::string& AFolder) {
    std::vector<int> out;
    if (DIR* d = opendir(AFolder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] >= '0' && e->d_name[0] <= '9') out.push_back(std::atoi(e->d_name));
        closedir(d);
    }
    return out;
}

// The engine's renderer threads by their names, this process's main thread, and the rest.
std::string Group(bool AOwn, int APid, int ATid, const std::string& AComm) {
    if (AOwn) return ATid == APid ? "program main" : "program others";
    if (AComm == "QtWebEngineProc" || AComm == "CrRendererMain") return "renderer main";
    if (AComm == "Compositor") return "renderer compositor";
    if (AComm.rfind("CompositorTile", 0) == 0) return "renderer raster";
    return "renderer others";
}

TCpu ReadCpu() {
    TCpu cpu;
    const int self = getpid();
    std::vector<int> tree{self};
    for (int pid : Numbers("/proc"))
        for (int p = ParentOf(pid), hops = 0; p > 1 && hops < 8; p = ParentOf(p), ++hops)
            if (p == self) {
                tree.push_back(pid);
                break;
            }
    for (int pid : tree) {
        const std::string task = "/proc/" + std::to_string(pid) + "/task/";
        for (int tid : Numbers(task)) {
            std::string comm = ReadFile(task + std::to_string(tid) + "/comm");
            while (!comm.empty() && comm.back() == '\n') comm.pop_back();
            cpu.Seconds[Group(pid == self, pid, tid, comm)] +=
                StatSeconds(ReadFile(task + std::to_string(tid) + "/stat"));
        }
    }
    return cpu;
}

std::map<std::string, double> Spent(const TCpu& AFrom, const TCpu& ATo) {
    std::map<std::string, double> out;
    for (const auto& [group, s] : ATo.Seconds) {
        const auto was = AFrom.Seconds.find(group);
        out[group] = s - (was == AFrom.Seconds.end() ? 0 : was->second);
    }
    return out;
}

// The first three figures of /proc/loadavg, and a line's end.
std::string LoadAverage() {
    std::istringstream in(ReadFile("/proc/loadavg"));
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c + "\n";
}

struct TPage {
    const char* Name;
    const char* Short;
    const char* Path;
    int Width;
    int Height;
};

}  // namespace

int main(int argc, char** argv) {
    if (!varnok::pagebench::Prepare()) return 2;
    const double rate = static_cast<double>(std::max(1LL, varnok::bench::ArgValue(argc, argv, "--rate", 10)));
    const double seconds =
        static_cast<double>(std::max(4LL, varnok::bench::ArgValue(argc, argv, "--seconds", 20)));
    const int count =
        static_cast<int>(std::clamp(varnok::bench::ArgValue(argc, argv, "--candles", 1250), 2LL, 5000LL));
    std::string which = "both";
    std::string picture;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--page") == 0) which = argv[i + 1];
        if (std::strcmp(argv[i], "--picture") == 0) picture = argv[i + 1];
    }
    // The pages at about the sizes the chart window and the order screen give them.
    std::vector<TPage> kinds;
    if (which != "torv")
        kinds.push_back({"stock chart", "stock", "/Varnok/Chart/real_index_Chart.html", 1100, 720});
    if (which != "stock")
        kinds.push_back({"order screen chart", "torv", "/Varnok/Chart/real_index_Chart_torv.html", 560, 380});
    int rc = 0;
    {
        QApplication app(argc, argv);
        varnok::testkit::LocalServer server;
        if (!varnok::pagebench::StartPages(server)) return 1;
        std::vector<std::unique_ptr<varnok::pagebench::TOpenPage>> pages;
        for (const TPage& kind : kinds) {
            auto page = varnok::pagebench::OpenPage(server, kind.Path, kind.Width, kind.Height);
            if (!page) return 1;
            pages.push_back(std::move(page));
        }
        const TJson candles = varnok::pagebench::DayCandles(count);
        const TJson full = {{"#", "005930"},
                            {"@", "삼성전자"},
                            {"+", candles},
                            {"W26H", std::to_string(candles[count * 9 / 10][0].get<int64_t>())},
                            {"W52H", std::to_string(candles[count * 3 / 4][0].get<int64_t>())},
                            {"W00H", "0"}};
        // The program never asks a page for its drawn reports: they are off for the stream.
        for (auto& page : pages) {
            if (!varnok::pagebench::RunUntilDrawn(*page, "processApp2Web(232, " + full.dump() + ")")) rc = 1;
            page->Host->RunScript("window.__test.reportDraw = false;");
        }
        // Today's candle from the last one: the trades move its close by a tick now and then.
        TJson today = candles[count - 1];
        uint32_t seed = 777;
        auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
        auto figures = [](int64_t AClose) {
            return TJson{{"#", "005930"},
                         {"SI",
                          {12.5, 9.1, 0, 0, 0, 0, AClose * 5969782 / 100000000, 3821.5, 27.2, 8975, 1, 100,
                           0.12, 0, 0}}};
        };
        for (auto& page : pages)
            page->Host->RunScript("processApp2Web(260, " + figures(today[4]).dump() + ")");
        int trades = 0;
        auto trade = [&] {
            const int64_t close = today[4].get<int64_t>();
            const uint32_t r = next() % 10;
            const int64_t moved = r < 3 ? close - 100 : r < 6 ? close + 100 : close;
            today[4] = moved;
            today[2] = std::max(today[2].get<int64_t>(), moved);
            today[3] = std::min(today[3].get<int64_t>(), moved);
            today[5] = today[5].get<int64_t>() + 1 + static_cast<int64_t>(next() % 500);
            const TJson live = {{"#", "005930"}, {"+", today}};
            for (auto& page : pages) {
                page->Host->RunScript("processApp2Web(234, " + live.dump() + ")");
                if (moved != close)
                    page->Host->RunScript("processApp2Web(260, " + figures(moved).dump() + ")");
            }
            ++trades;
        };
        // The main loop waits for its events (a loop that polls would be measured as the view's work).
        auto wait = [](int AMs) {
            QEventLoop loop;
            QTimer::singleShot(AMs, &loop, &QEventLoop::quit);
            loop.exec();
        };
        // Settle, then the quiet spell, then the stream.
        wait(2000);
        if (!picture.empty()) {
            for (int i = 0; i < 40; ++i) {
                trade();
                wait(30);
            }
            wait(1500);
            for (size_t i = 0; i < pages.size(); ++i) {
                const QString file = QString::fromStdString(picture + "-" + kinds[i].Short + ".png");
                if (!pages[i]->Window.grab().save(file, "PNG")) rc = 1;
                std::printf("%s\n", file.toLocal8Bit().constData());
            }
        }
        auto measure = [&](bool AStream) {
            QTimer timer;
            timer.setTimerType(Qt::PreciseTimer);
            timer.setInterval(static_cast<int>(1000 / rate));
            QObject::connect(&timer, &QTimer::timeout, trade);
            const int before = trades;
            const TCpu from = ReadCpu();
            QElapsedTimer wall;
            wall.start();
            if (AStream) timer.start();
            wait(static_cast<int>(seconds * 1000));
            timer.stop();
            const double elapsed = static_cast<double>(wall.nsecsElapsed()) / 1e9;
            const auto spent = Spent(from, ReadCpu());
            return std::make_tuple(spent, elapsed, trades - before);
        };
        if (picture.empty()) {
            const auto [quiet, quietSeconds, quietTrades] = measure(false);
            const auto [stream, streamSeconds, streamTrades] = measure(true);
            if (rc != 0) {
                std::fprintf(stderr, "a page did not draw its full chart\n");
            } else {
                std::printf("load average %s", LoadAverage().c_str());
                std::printf("pages:");
                for (const TPage& kind : kinds)
                    std::printf(" %s (%dx%d)", kind.Name, kind.Width, kind.Height);
                std::printf("; %d day candles, then %d trades in %.1f s (%.1f a second)\n", count,
                            streamTrades, streamSeconds, streamTrades / streamSeconds);
                std::printf("  %-22s %9s %9s %12s\n", "CPU (% of one core)", "quiet", "stream", "ms a trade");
                double totalQuiet = 0, totalStream = 0;
                for (const auto& [group, s] : stream) {
                    const double q = quiet.count(group) ? quiet.at(group) / quietSeconds : 0;
                    const double l = s / streamSeconds;
                    totalQuiet += q;
                    totalStream += l;
                    std::printf("  %-22s %9.1f %9.1f %12.2f\n", group.c_str(), 100 * q, 100 * l,
                                1000 * (l - q) * streamSeconds / std::max(1, streamTrades));
                }
                std::printf("  %-22s %9.1f %9.1f %12.2f\n", "all", 100 * totalQuiet, 100 * totalStream,
                            1000 * (totalStream - totalQuiet) * streamSeconds / std::max(1, streamTrades));
                (void)quietTrades;
            }
        }
        pages.clear();
        varnok::EndProcessContext();
    }
    varnok::ShutdownLog();
    return rc;
}
