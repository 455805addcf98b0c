// A library that bench/ProgramCpu.sh preloads into the program (LD_PRELOAD) to count its paint passes
// from the inside without changing it: Qt calls qt_startup_hook once the application object is made;
// from then on an application-wide event filter counts the paint events of the grids' viewports and of
// every widget, and the structure notices of the grids' models from their first paint on; a timer
// writes the running totals four times a second to the file that VARNOK_PAINT_COUNT_FILE names, as
// "<grid viewport paints> <widget paints> <rows inserted> <rows removed> <layout changes> <resets>".
// Processes the program starts (the browser engine's) do not inherit the library.
#include <QAbstractItemView>
#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QSet>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class TPaintCounter final : public QObject {
  public:
    explicit TPaintCounter(std::string APath) : FPath(std::move(APath)) {
        FTimer.setInterval(250);
        QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Write(); });
        FTimer.start();
    }
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        if (AEvent->type() != QEvent::Paint || !AWatched->isWidgetType()) return false;
        ++FWidgetPaints;
        const auto* view = qobject_cast<const QAbstractItemView*>(AWatched->parent());
        if (!view || view->viewport() != AWatched || !view->inherits("varnok::TVirtualStringTree"))
            return false;
        ++FGridPaints;
        Follow(view->model());
        return false;
    }

  private:
    void Follow(QAbstractItemModel* AModel) {
        if (!AModel || FModels.contains(AModel)) return;
        FModels.insert(AModel);
        connect(AModel, &QObject::destroyed, this, [this, AModel] { FModels.remove(AModel); });
        connect(AModel, &QAbstractItemModel::rowsInserted, this, [this] { ++FInserted; });
        connect(AModel, &QAbstractItemModel::rowsRemoved, this, [this] { ++FRemoved; });
        connect(AModel, &QAbstractItemModel::layoutChanged, this, [this] { ++FLayouts; });
        connect(AModel, &QAbstractItemModel::modelReset, this, [this] { ++FResets; });
    }
    void Write() {
        const std::string temp = FPath + ".tmp";
        if (FILE* f = std::fopen(temp.c_str(), "w")) {
            std::fprintf(f, "%llu %llu %llu %llu %llu %llu\n", FGridPaints, FWidgetPaints, FInserted,
                         FRemoved, FLayouts, FResets);
            std::fclose(f);
            std::rename(temp.c_str(), FPath.c_str());
        }
    }
    std::string FPath;
    QTimer FTimer;
    unsigned long long FGridPaints = 0, FWidgetPaints = 0;
    unsigned long long FInserted = 0, FRemoved = 0, FLayouts = 0, FResets = 0;
    QSet<const QAbstractItemModel*> FModels;
};

}  // namespace

extern "C" Q_DECL_EXPORT void qt_startup_hook() {
    unsetenv("LD_PRELOAD");
    const QByteArray path = qgetenv("VARNOK_PAINT_COUNT_FILE");
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (path.isEmpty() || !app) return;
    auto* counter = new TPaintCounter(path.toStdString());
    counter->setParent(app);
    app->installEventFilter(counter);
}
