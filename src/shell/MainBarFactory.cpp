#include "shell/MainBarFactory.h"

#include "shell/MainForm.h"

namespace varnok {

std::unique_ptr<QWidget> MakeMainBar() {
    return std::make_unique<TMainForm>();
}

}  // namespace varnok
