#pragma once
// The windows that a broker's control opens on the user's desktop (its login window, notices,
// update prompts), as the program's helper threads see them: found by class and caption, walked
// by child and sibling, read and driven by the few messages a login filler sends. The controls'
// stand-ins implement it over windows of their own, so the fillers and watchers run unchanged in
// tests. Every operation may be called from any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace varnok::platform {

// 0 is no window. A handle of a closed window stays invalid: every operation on it is harmless.
using TWindowHandle = uint64_t;

class IBrokerWindows {
  public:
    virtual ~IBrokerWindows() = default;

    // The first top-level window with this caption and, when AClassName is not empty, this class.
    virtual TWindowHandle FindTopLevel(std::string_view AClassName, std::string_view ACaption) = 0;
    // The first child of AParent with this class (empty: any class), in creation order.
    virtual TWindowHandle FirstChild(TWindowHandle AParent, std::string_view AClassName) = 0;
    // The window after AWindow among its parent's children; 0 after the last.
    virtual TWindowHandle NextSibling(TWindowHandle AWindow) = 0;

    virtual std::string ClassName(TWindowHandle AWindow) = 0;
    // The caption of a window, the text of an edit (UTF-8).
    virtual std::string Text(TWindowHandle AWindow) = 0;
    virtual bool IsEnabled(TWindowHandle AWindow) = 0;

    virtual void SetText(TWindowHandle AWindow, std::string_view AText) = 0;
    // A left-button press and release on the window (a button acts on it as on a click).
    virtual void Click(TWindowHandle AWindow) = 0;
    virtual void SetFocus(TWindowHandle AWindow) = 0;
    // Selects an edit's text from the character position (counted from 1) to its end.
    virtual void SelectFrom(TWindowHandle AWindow, int APosition) = 0;
    // One typed character; it replaces the selection of an edit.
    virtual void SendChar(TWindowHandle AWindow, char32_t AChar) = 0;
    // Asks the window to close; the caller must not expect it gone when the call returns.
    virtual void PostClose(TWindowHandle AWindow) = 0;
};

}  // namespace varnok::platform
