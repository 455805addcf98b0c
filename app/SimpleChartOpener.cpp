#include "app/SimpleChartOpener.h"

#include <QString>
#include <QTimer>
#include <cstring>
#include <memory>
#include <utility>

#include "datastore/StockItems.h"
#include "trading/SimpleChartForm.h"

namespace varnok {

namespace {

constexpr char kOption[] = "--simple-chart=";
// How often the window looks for its stock while the stock list is still on its way.
constexpr int kStockPollMs = 500;

// The window and the wait for its stock: the stock master fills after the login, and the chart asks
// for the stock's data only once the master knows it.
class TSimpleChartOpener {
  public:
    explicit TSimpleChartOpener(std::string AStockCode) : FStockCode(std::move(AStockCode)) {
        FForm = std::make_unique<TSimpleChartForm>(nullptr, TSimpleChartForm::DefaultChartBaseURL());
        FForm->setWindowTitle(QString::fromStdString("차트 " + FStockCode));
        FForm->resize(720, 420);
        FForm->show();
        FTimer.setInterval(kStockPollMs);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { TryOpen(); });
        TryOpen();
        if (!FOpened) FTimer.start();
    }

  private:
    void TryOpen() {
        if (FOpened || !StockItems().Find(FStockCode)) return;
        FOpened = true;
        FTimer.stop();
        FForm->ChangeStockCode(FStockCode, true);
    }

    std::string FStockCode;
    std::unique_ptr<TSimpleChartForm> FForm;
    QTimer FTimer;
    bool FOpened = false;
};

}  // namespace

std::string SimpleChartArgument(int argc, char* argv[]) {
    const size_t length = std::strlen(kOption);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kOption, length) == 0) return argv[i] + length;
    return {};
}

void OpenSimpleChartWithMainBar(TStartupServices& AServices, const std::string& AStockCode) {
    if (AStockCode.empty()) return;
    auto runMainLoop = std::move(AServices.RunMainLoop);
    AServices.RunMainLoop = [runMainLoop, AStockCode](QWidget* ABar) {
        // Goes with the main loop, before the sessions and stores it reads.
        TSimpleChartOpener opener(AStockCode);
        if (runMainLoop) runMainLoop(ABar);
    };
}

}  // namespace varnok
