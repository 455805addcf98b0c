#include "foundation/MessageDialogs.h"

namespace varnok {

namespace {
IMessageDialogs* gMessageDialogs = nullptr;
}  // namespace

IMessageDialogs* MyMessageDlg() {
    return gMessageDialogs;
}

void SetMyMessageDlg(IMessageDialogs* ADialogs) {
    gMessageDialogs = ADialogs;
}

}  // namespace varnok
