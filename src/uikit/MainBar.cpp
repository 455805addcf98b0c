#include "uikit/MainBar.h"

#include <QPointer>

#include "foundation/ProcessContext.h"

namespace varnok {

namespace {
struct TMainBarSlot {
    QPointer<QWidget> Bar;
};
}  // namespace

void SetMainBarWindow(QWidget* ABar) {
    if (!ABar && !ContextExisting<TMainBarSlot>()) return;
    ContextOwned<TMainBarSlot>().Bar = ABar;
}

QWidget* MainBarWindow() {
    const TMainBarSlot* slot = ContextExisting<TMainBarSlot>();
    return slot ? slot->Bar.data() : nullptr;
}

}  // namespace varnok
