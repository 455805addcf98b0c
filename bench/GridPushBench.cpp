// The supply/demand signal grid under a stream of signal changes, measured in process: 2,700 stocks,
// each with a signal, shown in a TSPLogicVST of 1000 x 800 pixels (offscreen), while signal changes
// reach the store at a fixed rate (store -> TMsgSPLogicItemChange -> the grid's row).
//
// For every change whose row is on screen when it is sent:
//   t0  the change is handed to the store
//   t1  the store, the message and the grid's handler are done (the call returns)
//   tp  the end of the first paint pass that paints the row after t1
//   w   from t1 to the start of that paint pass: the wait for the grid's 500 ms repaint
// and printed: p50/p99 of t1-t0, tp-t0, w and the work latency tp-t0-w (goal: p99 under 50 ms), the
// time of one full-repaint tick, and the process CPU per 1,000 changes/s above the idle grid.
//
// Run (figures from a Release build):
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOK_SANITIZE=OFF
//   cmake --build build-rel --target GridPushBench
//   QT_QPA_PLATFORM=offscreen build-rel/bench/GridPushBench [--rate N] [--seconds N] [--idle-seconds N]
// Defaults: 2,000 changes/s for 30 s after 10 s of idle grid.
//
// First it prints the stock picker's filter pass over the same 2,700 stocks (goal: under 16 ms), alone
// and with the repaint that follows it; --picker-only 1 stops after that figure.
//
// Then the grid's whole-view repaint with nothing changed (--repaints passes, 200): the time of a pass
// and of one cell in it.
//
// Then, with the grid's own timers running, the paced figures, fed as the market feeds the list: the
// list holds --members (60) signals, as the market's does; besides the value changes of its members,
// members leave and other stocks enter, each at --market-churn (160) a second at the market rate
// (--market-rate, 2,000 changes/s) and ten times that at 20,000 changes/s. Printed for both rates, each
// over --paced-seconds (10) after a second of warming up: the process CPU (share of one core) and the
// paint passes per second of the grid (goals: market rate at most 10 % of a core and 30 paints/s;
// 20,000/s at most 60 paints/s and 40 % of a core), with the time of a paint pass; and the cost of reading
// the changed element from a change message typed against reading it back from the message's JSON form, and
// how many feed handlers one element change reaches with eight lists open (goal: its own list's only).
// Then the busy-machine figure: the market rate with the signal list's own churn (--signal-churn, 50
// entries and as many removals a second, as the local stack's market at 1,000 events a second), in the
// market's 50 ms bursts against the same spread out, with the main loop slowed, and handed on as posted
// calls; each with the layout changes that a paint took (goal: paints and layout changes a second at
// most 1.5 times). The
// latency run then loads every stock's signal into the list. --paced-only 1 prints only the paced figures;
// --latency 0 leaves out the latency run.
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchKit.h"
#include "datastore/LogicItems.h"
#include "datastore/StockItems.h"
#include "foundation/CustomItems.h"
#include "foundation/MessageManager.h"
#include "foundation/MyDebug.h"
#include "gridkit/ListFeed.h"
#include "gridkit/StockListForm.h"
#include "kit/Kit.h"
#include "listscreens/SPLogicVST.h"

using namespace varnok;
using namespace varnok::bench;

namespace {

constexpr int kStocks = 2700;

QElapsedTimer GClock;
double NowMs() {
    return static_cast<double>(GClock.nsecsElapsed()) / 1e6;
}

std::string Code(int AIndex) {
    char code[16];
    std::snprintf(code, sizeof code, "%06d", 100000 + AIndex * 7);
    return code;
}

TJson StockJA(int AIndex, TDateTime ANow) {
    const int sp = 1000 + (AIndex * 7919) % 200000 / 10 * 10;
    const int c = sp + ((AIndex * 31) % 61 - 30) * sp / 300;
    const TJson candle = {ANow, sp, std::max(sp, c), std::min(sp, c), c, 1000 + AIndex, (1000 + AIndex) * c};
    TJson highs = TJson::array();
    for (int i = 0; i < 18; ++i) highs.push_back(i % 2 ? 0 : sp * 12 / 10);
    return TJson{Code(AIndex),
                 "종목" + std::to_string(AIndex),
                 candle,
                 1 + AIndex % 2,
                 sp,
                 sp,
                 sp * 13 / 10,
                 sp * 7 / 10,
                 0,
                 0,
                 0,
                 0,
                 0,
                 highs,
                 TJson{10000, 500, "", 100, 0.0, 0.0, 0.0, 0, 0},
                 TJson::array(),
                 TJson{Code(AIndex), std::floor(ANow), 30.0, 10.0, 20.0, 5.0, 0.0},
                 TJson{0, 0},
                 TJson{10.0, 20.0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                 TJson{0, 0},
                 TJson{0, 0, 0, 0, 0, 0}};
}

TJson SignalJA(int AIndex, int AVersion, TDateTime ANow) {
    const std::string code = Code(AIndex);
    const double f = 1000.0 + AVersion;
    return TJson{code, TJson{code, std::floor(ANow), f + 20, f, 20.0, 5.0, 0.0}, TJson{2, 0, 0, 0, 1}};
}

struct TSample {
    double T0, T1, Tp, PassStart;
};

// The grid's tree, with the paint passes timed, and whether a paint event is on its way to them (from
// before the grid's own event filter takes the pending row changes for it to the end of the pass).
class TBenchTree final : public TVirtualStringTree {
  public:
    using TVirtualStringTree::TVirtualStringTree;
    std::function<void(double AStart, double AEnd)> OnPass;
    // Installed after the grid's own filter, so that it sees a paint event first.
    void WatchPaintEvents() { viewport()->installEventFilter(&FPaintWatch); }
    bool InPaintEvent() const { return FPaintWatch.InPaint; }

  protected:
    void paintEvent(QPaintEvent* AEvent) override {
        const double start = NowMs();
        PassStart = start;
        TVirtualStringTree::paintEvent(AEvent);
        FPaintWatch.InPaint = false;
        if (OnPass) OnPass(start, NowMs());
    }

  public:
    double PassStart = 0;

  private:
    struct TPaintWatch final : QObject {
        bool InPaint = false;
        bool eventFilter(QObject*, QEvent* AEvent) override {
            if (AEvent->type() == QEvent::Paint) InPaint = true;
            return false;
        }
    } FPaintWatch;
};

// The picker under a box being typed into: each text one filter pass over every stock.
void PickerFilterFigure() {
    TStockListForm form;
    form.resize(280, 320);
    form.ShowForm("", QPoint(0, 0), false);
    QApplication::processEvents();
    const char* texts[] = {"종목1", "1", "12", "123", "종목12", "100", "없는종목", "7", "", "종목"};
    std::vector<double> passes, painted;
    for (int round = 0; round < 20; ++round) {
        for (const char* text : texts) {
            const double start = NowMs();
            form.Filter(text);
            passes.push_back(NowMs() - start);
            QApplication::processEvents();
            painted.push_back(NowMs() - start);
        }
    }
    const double worst = *std::max_element(passes.begin(), passes.end());
    std::printf(
        "picker: %d rows; filter pass p50 %.3f ms, p99 %.3f ms, max %.3f ms; with its repaint p50 %.3f ms, "
        "p99 %.3f ms\n",
        form.StockListVST()->NodeCount(), Percentile(passes, 0.5), Percentile(passes, 0.99), worst,
        Percentile(painted, 0.5), Percentile(painted, 0.99));
    std::printf("  goal: a filter pass under 16 ms: %s\n", worst < 16 ? "met" : "NOT met");
}

// The signal list's members (stock indexes) and the stocks outside it.
struct TListMembers {
    std::vector<int> Members, Outside;
    std::vector<int> Versions = std::vector<int>(kStocks, 0);
    uint32_t Rng = 777;
    size_t Next(size_t ACount) {
        Rng = Rng * 1664525u + 1013904223u;
        return (Rng >> 8) % ACount;
    }
};

// How the changes reach the grid: sent as they fall due every ASendEveryMs (5: a trickle, as a busy
// machine reads a publisher's bursts in pieces; 50: the bursts of the market's 50 ms steps), and, with
// ABusyMs, the main loop slowed by that much busy work every 10 ms, as a loaded machine slows it. With
// APosted each piece is handed to the main loop as a posted call, as the program's readers hand what
// they read on: a late loop then runs it before the paint that a paint request posted earlier asks for
// (Qt posts those behind every other event).
struct TArrival {
    int SendEveryMs = 5;
    int BusyMs = 0;
    bool Posted = false;
};
struct TPacedResult {
    double Paints = 0, Layouts = 0;
};
const char* BurstsText(const TArrival& AArrival) {
    return AArrival.SendEveryMs >= 50 ? "50 ms bursts" : "a trickle";
}

// Sends ARate signal changes a second to the store for ASeconds (random members, as AArrival says),
// and, at AChurn a second each, takes a random member out of the list and puts a random other stock in;
// prints the share of a core, the paint passes and the layout changes per second (with the goals of the
// two paced rates when AGoals).
TPacedResult PacedFigure(const char* AName, int ARate, int AChurn, int ASeconds, TBenchTree& ATree,
                         TListMembers& AList, TArrival AArrival = {}, bool AGoals = true) {
    long layouts = 0, paintTaken = 0;
    const QMetaObject::Connection counting =
        QObject::connect(ATree.model(), &QAbstractItemModel::layoutChanged, &ATree, [&] {
            ++layouts;
            if (ATree.InPaintEvent()) ++paintTaken;
        });
    QTimer busy;
    busy.setInterval(10);
    QObject::connect(&busy, &QTimer::timeout, &busy, [&] {
        const double until = NowMs() + AArrival.BusyMs;
        while (NowMs() < until) {
        }
    });
    if (AArrival.BusyMs > 0) busy.start();
    long passes = 0;
    std::vector<double> passMs;
    ATree.OnPass = [&](double AStart, double AEnd) {
        ++passes;
        passMs.push_back(AEnd - AStart);
    };
    const auto runFor = [](int AMs) {
        QEventLoop loop;
        QTimer::singleShot(AMs, &loop, &QEventLoop::quit);
        loop.exec();
    };
    const auto send = [&](int AIndex) {
        const TJson ja = SignalJA(AIndex, ++AList.Versions[static_cast<size_t>(AIndex)], Now());
        SPLogicItems().AddOrUpdate(SPLogicItems().ItemFromJA(ja));
    };
    long sent = 0, churned = 0;
    double start = NowMs();
    QTimer sender;
    sender.setInterval(AArrival.SendEveryMs);
    const auto sendDue = [&] {
        const double elapsed = NowMs() - start;
        const long due = static_cast<long>(elapsed * ARate / 1000.0);
        const long churnDue = static_cast<long>(elapsed * AChurn / 1000.0);
        while (sent < due || churned < churnDue) {
            if (churned < churnDue && !AList.Members.empty() && !AList.Outside.empty()) {
                const size_t leaving = AList.Next(AList.Members.size());
                const size_t entering = AList.Next(AList.Outside.size());
                std::swap(AList.Members[leaving], AList.Outside[entering]);
                SPLogicItems().Remove(Code(AList.Outside[entering]));
                send(AList.Members[leaving]);
                ++churned;
            }
            if (sent < due && !AList.Members.empty()) {
                send(AList.Members[AList.Next(AList.Members.size())]);
                ++sent;
            }
        }
    };
    QObject::connect(&sender, &QTimer::timeout, &sender, [&] {
        if (AArrival.Posted)
            QMetaObject::invokeMethod(&sender, sendDue, Qt::QueuedConnection);
        else
            sendDue();
    });
    sender.start();
    runFor(1000);  // warming up
    passMs.clear();
    const long sent0 = sent, churned0 = churned, passes0 = passes, layouts0 = layouts,
               paintTaken0 = paintTaken;
    const double cpu0 = CpuSeconds(), wall0 = NowMs();
    runFor(ASeconds * 1000);
    const double wall = (NowMs() - wall0) / 1000.0;
    const double cpu = (CpuSeconds() - cpu0) / wall;
    sender.stop();
    busy.stop();
    QObject::disconnect(counting);
    ATree.OnPass = nullptr;
    const double paints = static_cast<double>(passes - passes0) / wall;
    const double layoutRate = static_cast<double>(layouts - layouts0) / wall;
    std::printf(
        "paced %s: %.0f changes/s, %.0f entries and as many removals a second, for %.1f s: CPU %.1f %% "
        "of a core, %.1f paints/s, %.1f layout changes/s (%.1f of them taken by a paint)\n",
        AName, static_cast<double>(sent - sent0) / wall, static_cast<double>(churned - churned0) / wall, wall,
        cpu * 100, paints, layoutRate, static_cast<double>(paintTaken - paintTaken0) / wall);
    std::printf("  paint pass p50 %.3f ms, p99 %.3f ms, %.1f ms of painting a second\n",
                Percentile(passMs, 0.5), Percentile(passMs, 0.99), Mean(passMs) * paints);
    if (!AGoals) return {paints, layoutRate};
    if (ARate >= 20000)
        std::printf("  goal: at most 60 paints/s and 40 %% of a core: %s\n",
                    paints <= 60 && cpu <= 0.40 ? "met" : "NOT met");
    else
        std::printf("  goal: at most 10 %% of a core and 30 paints/s: %s\n",
                    cpu <= 0.10 && paints <= 30 ? "met" : "NOT met");
    return {paints, layoutRate};
}

// The same market, its signal list's entries and removals at AChurn a second each among ARate value
// changes, reaching the grid in the market's 50 ms bursts on a quiet machine, then as a busy machine
// delivers it: the bursts in pieces (a trickle), and with the main loop slowed to 40 %, the pieces
// handed on as the program's readers hand them (posted calls), in bursts and in a trickle. Goal: the
// busy machine's paints and layout changes a second at most 1.5 times the quiet one's.
void BusyMachineFigure(int ARate, int AChurn, int ASeconds, TBenchTree& ATree, TListMembers& AList) {
    const TPacedResult quiet =
        PacedFigure("quiet machine (50 ms bursts)", ARate, AChurn, ASeconds, ATree, AList, {50, 0}, false);
    double paints = 0, layouts = 0;
    for (const TArrival arrival :
         {TArrival{5, 0}, TArrival{5, 6}, TArrival{50, 6, true}, TArrival{5, 6, true}}) {
        const std::string name = std::string("busy machine (") + BurstsText(arrival) +
                                 (arrival.BusyMs ? ", main loop at 40 %" : "") +
                                 (arrival.Posted ? ", posted" : "") + ")";
        const TPacedResult busy =
            PacedFigure(name.c_str(), ARate, AChurn, ASeconds, ATree, AList, arrival, false);
        paints = std::max(paints, busy.Paints);
        layouts = std::max(layouts, busy.Layouts);
    }
    const bool met = paints <= 1.5 * quiet.Paints + 1 && layouts <= 1.5 * quiet.Layouts + 1;
    std::printf(
        "  goal: on a busy machine at most 1.5 times the quiet machine's paints (%.1f against %.1f a "
        "second) and layout changes (%.1f against %.1f): %s\n",
        paints, quiet.Paints, layouts, quiet.Layouts, met ? "met" : "NOT met");
}

// Whole-view repaints of the signal grid with nothing changed in between (the grid's refresh tick on a
// quiet list): AReps paint passes, each timed from the paint event to its end; printed per pass and per
// cell painted (rows painted times columns shown).
void RepaintFigure(int AReps, TBenchTree& ATree, TSPLogicVST& AGrid) {
    long rows = 0;
    AGrid.OnNodePainted = [&](PVirtualNode) { ++rows; };
    std::vector<double> passes;
    ATree.OnPass = [&](double AStart, double AEnd) { passes.push_back(AEnd - AStart); };
    QApplication::processEvents();
    rows = 0;
    passes.clear();
    for (int i = 0; i < AReps; ++i) ATree.viewport()->repaint();
    ATree.OnPass = nullptr;
    AGrid.OnNodePainted = nullptr;
    int columns = 0;
    for (int c = 0; c < ATree.ColumnCount(); ++c)
        if (ATree.ColumnVisible(c)) ++columns;
    const double cells = passes.empty() ? 0 : static_cast<double>(rows) * columns / passes.size();
    std::printf(
        "whole-view repaint, nothing changed: %zu passes of %.0f cells (%d columns): pass p50 %.3f ms, "
        "p99 %.3f ms; %.2f us per cell\n",
        passes.size(), cells, columns, Percentile(passes, 0.5), Percentile(passes, 0.99),
        cells > 0 ? Percentile(passes, 0.5) * 1000.0 / cells : 0.0);
}

// The changed element as a grid handler reads it: typed from the message, or back from its JSON form.
void FeedCostFigure() {
    constexpr int kRounds = 200000;
    std::vector<std::shared_ptr<TCustomItem<TSPLogicData>>> items;
    for (int i = 0; i < 64; ++i) {
        items.push_back(std::make_shared<TCustomItem<TSPLogicData>>());
        items.back()->SetData(SPLogicItems().ItemFromJA(SignalJA(i, 1, Now())));
    }
    TMessageManager hub;
    long seen = 0;
    auto typed = std::make_unique<TListFeed>();
    TFeedReactions<std::shared_ptr<TCustomItem<TSPLogicData>>> reactions;
    reactions.Changed = [&](const std::shared_ptr<TCustomItem<TSPLogicData>>& AItem) {
        seen += AItem->Data().FStockCode.size();
    };
    typed->FollowDataId<TSPLogicData>(10, "GridPushBench", reactions, hub);
    const auto send = [&](int ARound) {
        TMsgCustomItemChange msg;
        msg.DataId = 10;
        msg.ChangeType = icUpdate;
        msg.SetItem(SPLogicItems(), items[static_cast<size_t>(ARound % 64)]);
        hub.SendMessage(nullptr, msg, msg.DataId);
    };
    double start = NowMs();
    for (int r = 0; r < kRounds; ++r) send(r);
    const double typedUs = (NowMs() - start) * 1000.0 / kRounds;
    typed.reset();
    auto json = Subscribe<TMsgCustomItemChange>(
        [&](const void*, const TMsgCustomItemChange& AMsg) {
            const TSPLogicData data = SPLogicItems().ItemFromJA(AMsg.ItemJA());
            seen += data.FStockCode.size();
        },
        hub);
    start = NowMs();
    for (int r = 0; r < kRounds; ++r) send(r);
    const double jsonUs = (NowMs() - start) * 1000.0 / kRounds;
    std::printf("change message to its element: typed feed %.3f us, JSON round trip %.3f us (%ld)\n", typedUs,
                jsonUs, seen % 7);
    std::printf("  goal: typed no dearer than the JSON round trip: %s\n",
                typedUs <= jsonUs ? "met" : "NOT met");
}

// How many handlers one element change of a numbered list reaches with several list windows open (each
// following a list of its own through a feed), against how many it reached when every feed took every
// list's changes and dropped the others': the hub's keyed delivery of the change message.
void FeedReachFigure() {
    constexpr int kLists = 8;
    std::vector<std::unique_ptr<TListFeed>> feeds;
    std::vector<int> ids;
    for (int i = 0; i < kLists; ++i) {
        ids.push_back(900 + i);
        TFeedReactions<std::string> reactions;
        reactions.Changed = [](const std::string&) {};
        reactions.Removed = [](const std::string&) {};
        reactions.Loaded = [] {};
        feeds.push_back(std::make_unique<TListFeed>());
        feeds.back()->FollowDataIdKeys(ids.back(), "GridPushBench.Reach", std::move(reactions));
    }
    auto& hub = TMessageManager::DefaultManager();
    const size_t everyList = hub.ReceiverCount<TMsgCustomItemChange>();
    size_t followers = everyList;
    for (int id : ids) followers += hub.ReceiverCount<TMsgCustomItemChange>(id) - everyList;
    std::printf("feed handler calls per item change with %d lists open: %zu (every feed's: %zu)\n", kLists,
                hub.ReceiverCount<TMsgCustomItemChange>(ids.front()), followers);
    std::printf("  goal: a change reaches the feeds of its own list only: %s\n",
                hub.ReceiverCount<TMsgCustomItemChange>(ids.front()) == everyList + 1 ? "met" : "NOT met");
}

int ArgInt(int argc, char** argv, const char* AName, int ADefault) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], AName) == 0) return std::atoi(argv[i + 1]);
    return ADefault;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int rate = ArgInt(argc, argv, "--rate", 2000);
    const int seconds = ArgInt(argc, argv, "--seconds", 30);
    const int idleSeconds = ArgInt(argc, argv, "--idle-seconds", 10);
    testkit::TempBaseDir base;
    GClock.start();

    TJson stocks = TJson::array(), signalList = TJson::array();
    for (int i = 0; i < kStocks; ++i) {
        stocks.push_back(StockJA(i, Now()));
        signalList.push_back(SignalJA(i, 0, Now()));
    }
    StockItems().FromJA(stocks);
    if (!ArgInt(argc, argv, "--paced-only", 0)) PickerFilterFigure();
    if (ArgInt(argc, argv, "--picker-only", 0)) {
        ShutdownLog();
        return 0;
    }
    TListMembers list;
    const int members = std::clamp(ArgInt(argc, argv, "--members", 60), 1, kStocks - 1);
    TJson memberList = TJson::array();
    for (int i = 0; i < kStocks; ++i) {
        if (i < members) {
            list.Members.push_back(i);
            memberList.push_back(signalList[static_cast<size_t>(i)]);
        } else {
            list.Outside.push_back(i);
        }
    }
    SPLogicItems().FromJA(memberList);

    TBenchTree tree(StandardStockColumns(TStockRowLayout::srlSignal));
    tree.SetSortColumn(stdcol::ChangeRate);
    tree.SetSortDirection(sdDescending);
    tree.resize(1000, 800);
    TSPLogicVST grid(&tree);
    tree.WatchPaintEvents();
    grid.LoadData();
    tree.show();
    std::printf("GridPushBench: %d stocks, %d rows in the list, grid %dx%d\n", StockItems().Count(),
                grid.RowCount(), tree.width(), tree.height());
    {
        const int pacedSeconds = ArgInt(argc, argv, "--paced-seconds", 10);
        const int marketRate = ArgInt(argc, argv, "--market-rate", 2000);
        const int churn = ArgInt(argc, argv, "--market-churn", 160);
        QApplication::processEvents();
        RepaintFigure(ArgInt(argc, argv, "--repaints", 200), tree, grid);
        PacedFigure("market rate", marketRate, churn, pacedSeconds, tree, list);
        PacedFigure("20000/s", 20000,
                    static_cast<int>(static_cast<long>(churn) * 20000 / std::max(1, marketRate)),
                    pacedSeconds, tree, list);
        BusyMachineFigure(marketRate, ArgInt(argc, argv, "--signal-churn", 50), pacedSeconds, tree, list);
        if (!ArgInt(argc, argv, "--paced-only", 0)) {
            FeedCostFigure();
            FeedReachFigure();
        }
    }
    if (ArgInt(argc, argv, "--paced-only", 0) || !ArgInt(argc, argv, "--latency", 1)) {
        ShutdownLog();
        return 0;
    }
    SPLogicItems().FromJA(signalList);
    std::printf("latency run: %d changes/s for %d s, every stock in the list (%d rows)\n", rate, seconds,
                grid.RowCount());

    // Rows waiting for their first paint after their change, and the finished samples.
    std::unordered_map<PVirtualNode, TSample> pending;
    std::vector<TSample> samples;
    std::vector<PVirtualNode> paintedThisPass;
    grid.OnNodePainted = [&](PVirtualNode ANode) { paintedThisPass.push_back(ANode); };
    std::vector<double> fullTicks;
    tree.OnPass = [&](double AStart, double AEnd) {
        for (PVirtualNode node : paintedThisPass) {
            const auto it = pending.find(node);
            if (it == pending.end() || it->second.T1 > AStart) continue;
            it->second.Tp = AEnd;
            it->second.PassStart = AStart;
            samples.push_back(it->second);
            pending.erase(it);
        }
        paintedThisPass.clear();
    };
    // The grid's own timer does the repaints; its full-repaint tick is timed.
    if (QTimer* timer = grid.AutoRefreshTimer()) {
        timer->stop();
        QObject::connect(timer, &QTimer::timeout, timer, [] {});
    }
    QTimer tick;
    tick.setInterval(grid.AutoRefreshInterval());
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        const double s = NowMs();
        grid.AutoRefreshTimerTimer();
        fullTicks.push_back(NowMs() - s);
    });
    tick.start();

    // Idle phase: the grid repaints, nothing changes.
    const auto runFor = [](int AMs) {
        QEventLoop loop;
        QTimer::singleShot(AMs, &loop, &QEventLoop::quit);
        loop.exec();
    };
    runFor(1000);
    double cpu0 = CpuSeconds(), wall0 = NowMs();
    runFor(idleSeconds * 1000);
    const double idleCpu = (CpuSeconds() - cpu0) / ((NowMs() - wall0) / 1000.0);
    fullTicks.clear();

    // Load phase: changes in batches every 5 ms at the rate asked.
    std::vector<int> versions(kStocks, 0);
    uint32_t rng = 12345;
    long sent = 0, visibleSent = 0;
    const double start = NowMs();
    cpu0 = CpuSeconds();
    QTimer sender;
    sender.setInterval(5);
    QObject::connect(&sender, &QTimer::timeout, &sender, [&] {
        const double elapsed = NowMs() - start;
        const long due = static_cast<long>(elapsed * rate / 1000.0);
        const QRect viewport = tree.viewport()->rect();
        while (sent < due) {
            rng = rng * 1664525u + 1013904223u;
            const int i = static_cast<int>((rng >> 8) % kStocks);
            PVirtualNode node = grid.NodeOfCode(Code(i));
            const bool visible = node && viewport.intersects(grid.CellRect(node, 0));
            const TJson ja = SignalJA(i, ++versions[static_cast<size_t>(i)], Now());
            const double t0 = NowMs();
            SPLogicItems().AddOrUpdate(SPLogicItems().ItemFromJA(ja));
            const double t1 = NowMs();
            ++sent;
            if (visible) {
                ++visibleSent;
                if (!pending.count(node)) pending[node] = TSample{t0, t1, 0, 0};
            }
        }
    });
    sender.start();
    runFor(seconds * 1000);
    sender.stop();
    const double loadWall = (NowMs() - start) / 1000.0;
    const double loadCpu = (CpuSeconds() - cpu0) / loadWall;
    runFor(1200);  // the last changes reach the screen

    std::vector<double> handler, toPaint, wait, work;
    for (const TSample& s : samples) {
        handler.push_back(s.T1 - s.T0);
        toPaint.push_back(s.Tp - s.T0);
        wait.push_back(s.PassStart - s.T1);
        work.push_back(s.Tp - s.T0 - (s.PassStart - s.T1));
    }
    const auto line = [](const char* AName, const std::vector<double>& AValues) {
        std::printf("  %-28s p50 %8.3f ms   p99 %8.3f ms\n", AName, Percentile(AValues, 0.5),
                    Percentile(AValues, 0.99));
    };
    std::printf("sent %ld changes in %.1f s (%.0f/s); %ld to rows on screen, %zu measured\n", sent, loadWall,
                sent / loadWall, visibleSent, samples.size());
    line("t1-t0 (store+handler)", handler);
    line("tp-t0 (to painted)", toPaint);
    line("w (wait for repaint)", wait);
    line("tp-t0-w (work latency)", work);
    const double p99 = Percentile(work, 0.99);
    std::printf("  goal: work latency p99 < 50 ms at %d/s: %s (%.3f ms)\n", rate,
                p99 < 50 ? "met" : "NOT met", p99);
    line("full-repaint tick", fullTicks);
    std::printf("  CPU: idle grid %.1f %%, under load %.1f %%, %.1f %% of one core per 1,000 changes/s\n",
                idleCpu * 100, loadCpu * 100, (loadCpu - idleCpu) * 100 / (rate / 1000.0));
    ShutdownLog();
    return 0;
}
