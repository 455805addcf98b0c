#pragma once
// The messages screens send one another on the default message manager, declared below every
// window layer so that the main bar, the order screens, the chart and the watch list all reach them.

#include <QPointer>
#include <QWidget>
#include <string>

#include "foundation/ProtocolMessages.h"

namespace varnok {

// A screen changed its shown stock (the code).
using TMsgStockCodeChanged = TTaggedMessage<struct TMsgStockCodeChangedTag, std::string>;

// A screen verified an account password (the sending window, so that the other order screens follow
// it and the sender itself does not).
using TMsgAcctNoPwdChanged = TTaggedMessage<struct TMsgAcctNoPwdChangedTag, QPointer<QWidget>>;

}  // namespace varnok
