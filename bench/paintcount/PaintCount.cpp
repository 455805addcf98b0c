// A library that bench/ProgramCpu.sh preloads into the program (LD_PRELOAD) to count its paint passes
// from the inside without changing it: Qt calls qt_startup_hook once the application object is made;
// from then on an application-wide event filter counts the paint events of the grids' viewports and of
// every widget, and the structure notices of the grids' models from their first paint on; a timer
// writes the running totals four times a second to the file that VARNOK_PAINT_COUNT_FILE names, as
// "<grid viewport paints> <widget paints> <rows inserted> <rows removed> <layout changes> <resets>".
// With VARNOK_PAINT_BREAKDOWN_FILE it also writes, once a second, the paint events and painted pixels
// of each kind of widget, by window: "<paints> <pixels> <window title> | <class> <object name>", most
// pixels first (where a window's painting goes).
// Processes the program starts (the browser engine's) do not inherit the library.
#include <QAbstractItemView>
#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QHash>
#include <QPaintEvent>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class TPaintCounter final : public QObject {
  public:
    TPaintCounter(std::string APath, std::string ABreakdownPath)
        : FPath(std::move(APath)), FBreakdownPath(std::move(ABreakdownPath)) {
        FTimer.setInterval(250);
        QObject::connect(&FTimer, &QTimer::timeout, this, [this] {
            Write();
            if (!FBreakdownPath.empty() && ++FTicks % 4 == 0) WriteBreakdown();
        });
        FTimer.start();
    }
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        if (AEvent->type() != QEvent::Paint || !AWatched->isWidgetType()) return false;
        ++FWidgetPaints;
        if (!FBreakdownPath.empty())
            Break(static_cast<QWidget*>(AWatched), static_cast<QPaintEvent*>(AEvent));
        const auto* view = qobject_cast<const QAbstractItemView*>(AWatched->parent());
        if (!view || view->viewport() != AWatched || !view->inherits("varnok::TVirtualStringTree"))
            return false;
        ++FGridPaints;
        Follow(view->model());
        return false;
    }

  private:
    void Break(QWidget* AWidget, const QPaintEvent* AEvent) {
        QString name = AWidget->window()->windowTitle() + " | " + AWidget->metaObject()->className() + " " +
                       AWidget->objectName();
        if (AWidget->parentWidget())
            name += QString(" in ") + AWidget->parentWidget()->metaObject()->className() + " " +
                    AWidget->parentWidget()->objectName();
        auto& entry = FBreakdown[name];
        ++entry.first;
        for (const QRect& r : AEvent->region())
            entry.second += static_cast<unsigned long long>(r.width()) * r.height();
    }
    void WriteBreakdown() {
        std::vector<std::pair<QString, std::pair<unsigned long long, unsigned long long>>> rows;
        for (auto it = FBreakdown.cbegin(); it != FBreakdown.cend(); ++it)
            rows.emplace_back(it.key(), it.value());
        std::sort(rows.begin(), rows.end(),
                  [](const auto& A, const auto& B) { return A.second.second > B.second.second; });
        const std::string temp = FBreakdownPath + ".tmp";
        if (FILE* f = std::fopen(temp.c_str(), "w")) {
            for (const auto& [name, figures] : rows)
                std::fprintf(f, "%llu %llu %s\n", figures.first, figures.second, name.toUtf8().constData());
            std::fclose(f);
            std::rename(temp.c_str(), FBreakdownPath.c_str());
        }
    }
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
    std::string FPath, FBreakdownPath;
    QTimer FTimer;
    unsigned FTicks = 0;
    QHash<QString, std::pair<unsigned long long, unsigned long long>> FBreakdown;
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
    auto* counter =
        new TPaintCounter(path.toStdString(), qgetenv("VARNOK_PAINT_BREAKDOWN_FILE").toStdString());
    counter->setParent(app);
    app->installEventFilter(counter);
}
