#include "gridkit/NotSentWords.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

#include "foundation/MyDebug.h"
#include "sessions/ServerRequest.h"
#include "uikit/Toast.h"

namespace varnok {

namespace {
constexpr int kWordsMs = 4000;
constexpr int kWordsAlpha = 230;
// The window the words are said over, on the toast.
constexpr const char* kSaidOverProperty = "NotSentWordsOver";
}  // namespace

bool SayWhenNotSent(QWidget* AWindow, TServerRequestState AState) {
    if (AState != TServerRequestState::srNotSent) return true;
    QWidget* window = AWindow ? AWindow->window() : nullptr;
    MyDebug().DebugOutput(
        std::string("NotSentWords|") + (window ? window->objectName().toStdString() : std::string("-")),
        true);
    const QVariant over = QVariant::fromValue(reinterpret_cast<quintptr>(window));
    // One saying a window: a burst of requests refused together shows one line.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->property(kSaidOverProperty) == over && w->isVisible()) w->close();
    if (window && window->isVisible()) {
        TToastForm* words = ShowToast(window, kRequestNotSentMessage, kWordsMs, kWordsAlpha, false);
        words->setProperty(kSaidOverProperty, over);
        // Words over a window that went go with it.
        QObject::connect(window, &QObject::destroyed, words, &QWidget::close);
    }
    return false;
}

}  // namespace varnok
