#pragma once
// The toasts the windows show, as a case finds them among the top-level windows (header only: the
// programs that include it link the window kit).

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>
#include <string>

#include "uikit/Toast.h"

namespace varnok::testkit {

// How many toasts show AMsg now.
inline int ToastsSaying(const std::string& AMsg) {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* toast = dynamic_cast<TToastForm*>(w); toast && toast->isVisible())
            n += toast->Msg() == AMsg;
    return n;
}

// Closes every toast and frees it.
inline void CloseToasts() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<TToastForm*>(w)) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace varnok::testkit
