#pragma once
// The ways a window goes out of the user's sight and comes back, for the cases that check what a
// window does meanwhile: wholly covered (as the X server tells it), minimised, hidden.

#include <QWidget>
#include <functional>

#include "uikit/WindowSight.h"

namespace varnok::testkit {

struct TSightWay {
    const char* Name;
    std::function<void(QWidget&AWindow)> Out, Back;
};

inline const TSightWay kSightWays[] = {
    {"covered", [](QWidget& AWindow) { TWindowSight::SetCovered(&AWindow, true); },
     [](QWidget& AWindow) { TWindowSight::SetCovered(&AWindow, false); }},
    {"minimised", [](QWidget& AWindow) { AWindow.showMinimized(); },
     [](QWidget& AWindow) { AWindow.showNormal(); }},
    {"hidden", [](QWidget& AWindow) { AWindow.hide(); }, [](QWidget& AWindow) { AWindow.show(); }},
};

}  // namespace varnok::testkit
