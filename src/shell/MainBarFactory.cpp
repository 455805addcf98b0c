#include "shell/MainBarFactory.h"

namespace varnok {

// A plain bar without frame, captioned with the product title, until the main bar's own window
// takes its place here.
std::unique_ptr<QWidget> MakeMainBar() {
    auto bar = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
    bar->setObjectName(QStringLiteral("MainForm"));
    bar->setWindowTitle(QStringLiteral("Varnok "));
    bar->resize(800, 36);
    return bar;
}

}  // namespace varnok
