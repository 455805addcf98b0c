#include "app/TradingGridsOpener.h"

#include <QTimer>
#include <cstring>
#include <memory>
#include <utility>

#include "broker/TradeItems.h"
#include "trading/AccountVST.h"
#include "trading/TradingGridsForm.h"

namespace varnok {

namespace {

constexpr char kOption[] = "--trading-grids=";
// How often the window looks for its stock while no session is current or its master is still coming.
constexpr int kStockPollMs = 500;

class TTradingGridsOpener {
  public:
    explicit TTradingGridsOpener(std::string AStockCode) : FStockCode(std::move(AStockCode)) {
        FForm = std::make_unique<TTradingGridsForm>();
        FForm->show();
        FTimer.setInterval(kStockPollMs);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { TryOpen(); });
        TryOpen();
        if (!FOpened) FTimer.start();
    }

  private:
    void TryOpen() {
        const auto core = CurrentTradingCore();
        if (FOpened || !core || !core->TradeItems() || !core->TradeItems()->Find(FStockCode)) return;
        FOpened = true;
        FTimer.stop();
        // The account grids load what the session holds by now; its later lists follow by events.
        FForm->Miche().LoadData();
        FForm->Jango().LoadData();
        FForm->TodayTrade().LoadData();
        FForm->TodayTrade().ApplyiColumns(core->OpenApiType());
        FForm->SetItemCode(FStockCode);
    }

    std::string FStockCode;
    std::unique_ptr<TTradingGridsForm> FForm;
    QTimer FTimer;
    bool FOpened = false;
};

}  // namespace

std::string TradingGridsArgument(int argc, char* argv[]) {
    const size_t length = std::strlen(kOption);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kOption, length) == 0) return argv[i] + length;
    return {};
}

void OpenTradingGridsWithMainBar(TStartupServices& AServices, const std::string& AStockCode) {
    if (AStockCode.empty()) return;
    auto runMainLoop = std::move(AServices.RunMainLoop);
    AServices.RunMainLoop = [runMainLoop, AStockCode](QWidget* ABar) {
        TTradingGridsOpener opener(AStockCode);
        if (runMainLoop) runMainLoop(ABar);
    };
}

}  // namespace varnok
