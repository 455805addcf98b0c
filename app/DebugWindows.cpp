#include "app/DebugWindows.h"

#include <QString>
#include <QTimer>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "broker/TradeItems.h"
#include "datastore/StockItems.h"
#include "trading/AccountVST.h"
#include "trading/SimpleChartForm.h"
#include "trading/TradingGridsForm.h"

namespace varnok {

namespace {

// How often a window looks for its stock while the stock master (or the broker session) is still coming.
constexpr int kStockPollMs = 500;

std::string OptionValue(int argc, char* argv[], const char* APrefix) {
    const size_t length = std::strlen(APrefix);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], APrefix, length) == 0) return argv[i] + length;
    return {};
}

// Asks AShowStock until it says the stock was known and shown: the stock master fills after the login,
// and the windows ask for a stock's data only once the master knows it.
class TStockWait {
  public:
    explicit TStockWait(std::function<bool()> AShowStock) : FShowStock(std::move(AShowStock)) {
        FTimer.setInterval(kStockPollMs);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Try(); });
        Try();
        if (!FDone) FTimer.start();
    }

  private:
    void Try() {
        if (FDone || !FShowStock()) return;
        FDone = true;
        FTimer.stop();
    }

    std::function<bool()> FShowStock;
    QTimer FTimer;
    bool FDone = false;
};

// Makes AServices' main loop run with what AOpen makes alive beside the main bar; it goes with the
// loop, before the sessions and stores it reads.
template <class TOpen>
void RunBesideMainBar(TStartupServices& AServices, TOpen AOpen) {
    auto runMainLoop = std::move(AServices.RunMainLoop);
    AServices.RunMainLoop = [runMainLoop, AOpen](QWidget* ABar) {
        const auto opened = AOpen();
        if (runMainLoop) runMainLoop(ABar);
    };
}

}  // namespace

std::string SimpleChartArgument(int argc, char* argv[]) {
    return OptionValue(argc, argv, "--simple-chart=");
}

void OpenSimpleChartWithMainBar(TStartupServices& AServices, const std::string& AStockCode) {
    if (AStockCode.empty()) return;
    RunBesideMainBar(AServices, [AStockCode] {
        auto form = std::make_shared<TSimpleChartForm>(nullptr, TSimpleChartForm::DefaultChartBaseURL());
        form->setWindowTitle(QString::fromStdString("차트 " + AStockCode));
        form->resize(720, 420);
        form->show();
        auto wait = std::make_shared<TStockWait>([form = form.get(), AStockCode] {
            if (!StockItems().Find(AStockCode)) return false;
            form->ChangeStockCode(AStockCode, true);
            return true;
        });
        // A pair's second goes first: the wait, which refers to the window.
        return std::make_pair(form, wait);
    });
}

std::string TradingGridsArgument(int argc, char* argv[]) {
    return OptionValue(argc, argv, "--trading-grids=");
}

void OpenTradingGridsWithMainBar(TStartupServices& AServices, const std::string& AStockCode) {
    if (AStockCode.empty()) return;
    RunBesideMainBar(AServices, [AStockCode] {
        auto form = std::make_shared<TTradingGridsForm>();
        form->show();
        auto wait = std::make_shared<TStockWait>([form = form.get(), AStockCode] {
            const auto core = CurrentTradingCore();
            if (!core || !core->TradeItems() || !core->TradeItems()->Find(AStockCode)) return false;
            // The account grids load what the session holds by now; its later lists follow by events.
            form->Miche().LoadData();
            form->Jango().LoadData();
            form->TodayTrade().LoadData();
            form->TodayTrade().ApplyiColumns(core->OpenApiType());
            form->SetItemCode(AStockCode);
            return true;
        });
        return std::make_pair(form, wait);
    });
}

}  // namespace varnok
