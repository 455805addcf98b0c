#include "shell/ProgramEnd.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "broker/OpenApiCoreFactory.h"
#include "foundation/LogExcerpt.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProcessContext.h"
#include "shell/MainForm.h"
#include "uikit/NativeWindow.h"

namespace varnok {

namespace {

// A window shown while the program ends (a box a closing window asks, a notice) shows off the screen:
// a window's show event comes before its window is mapped.
class TOffScreenKeeper final : public QObject {
  public:
    TOffScreenKeeper() {
        if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    }
    ~TOffScreenKeeper() override {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    }

    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        if (AEvent->type() == QEvent::Show && AWatched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(AWatched);
            if (widget->isWindow() && !widget->testAttribute(Qt::WA_DontShowOnScreen))
                widget->setAttribute(Qt::WA_DontShowOnScreen, true);
        }
        return false;
    }
};

// Lives while the context does: windows shown after the end began stay off the screen.
struct TProgramEndState {
    std::unique_ptr<TOffScreenKeeper> Keeper;
};

// What follows the windows' leaving, once the loop takes it.
void SaveAndLeaveTheLoop() {
    // A window closed just before the end must not come back at the next start: the set is written as
    // the bar's close writes it, unless the bar's close has written it already.
    if (TMainForm* bar = MainForm(); bar && bar->isVisible())
        RunLogged("ProgramEnd.SaveOpenedForms", [bar] { bar->SaveOpenedForms(); });
    // What the windows save as they close is written once, as the settings end.
    MySettings().HoldSavesUntilEnd();
    // The broker sessions let go of their libraries while the loop still runs: a library's thread that
    // waits for the loop to take its message is answered, and stopped, before the end.
    RunLogged("ProgramEnd.EndBrokerSessions",
              [] { OpenApiCoreMan().FreeOtherApiCores(TOpenApiType::oatNone); });
    // The main loop ends, and every loop running inside it (a modal window's) with it.
    QCoreApplication::exit(0);
}

}  // namespace

void TakeWindowsOffScreen() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && !window->testAttribute(Qt::WA_DontShowOnScreen))
            window->setAttribute(Qt::WA_DontShowOnScreen, true);
    // The loop that would send it may not run for a while: the window system hears it now.
    FlushWindowSystem();
}

namespace {

// The end's first step, once: the mark, the log line, every window off the screen, and the keeper of
// the windows shown after it.
bool BeginTheEnd(const std::string& AWhy) {
    if (ProgramEnding()) return false;
    SetProgramEnding();
    MyDebug().DebugOutput("ProgramEnd|%s: the windows leave the screen, the program ends",
                          {TextExcerpt(AWhy)}, true);
    ContextOwned<TProgramEndState>().Keeper = std::make_unique<TOffScreenKeeper>();
    RunLogged("ProgramEnd.TakeWindowsOffScreen", [] { TakeWindowsOffScreen(); });
    return true;
}

}  // namespace

void EndProgram(const std::string& AWhy) {
    if (!BeginTheEnd(AWhy)) return;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { RunLogged("ProgramEnd", [] { SaveAndLeaveTheLoop(); }); }, Qt::QueuedConnection);
}

void ForgetEarlierEnd() {
    if (!ProgramEnding()) return;
    SetProgramEnding(false);
    if (TProgramEndState* state = ContextExisting<TProgramEndState>()) state->Keeper.reset();
}

void EndProgramAfterItsLoop(const std::string& AWhy) {
    BeginTheEnd(AWhy);
}

}  // namespace varnok
