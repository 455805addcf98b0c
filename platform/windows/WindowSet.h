#pragma once
// An in-memory desktop of broker windows: what the controls' stand-ins show instead of their real
// login windows, notices and update prompts, and what tests build to drive the login fillers and
// watchers. Thread-safe: the fillers run on threads of their own while the owner adds and closes
// windows.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "windows/BrokerWindows.h"

namespace varnok::platform {

class TWindowSet final : public IBrokerWindows {
  public:
    // Runs on the thread that clicked, without the set's lock held.
    using TClickHandler = std::function<void(TWindowHandle)>;

    // Building (owner and tests). Children keep their creation order; handles are never reused.
    TWindowHandle AddTopLevel(std::string AClassName, std::string ACaption);
    TWindowHandle AddChild(TWindowHandle AParent, std::string AClassName, std::string AText = {},
                           bool AEnabled = true);
    void SetEnabled(TWindowHandle AWindow, bool AEnabled);
    void SetOnClick(TWindowHandle AWindow, TClickHandler AHandler);
    // Removes the window with all its children.
    void Close(TWindowHandle AWindow);

    // Watching (owner and tests).
    bool Exists(TWindowHandle AWindow) const;
    int ClickCount(TWindowHandle AWindow) const;
    int CloseRequestCount() const;
    // Top-level windows with this caption, in creation order.
    std::vector<TWindowHandle> TopLevels(const std::string& ACaption) const;

    // IBrokerWindows
    TWindowHandle FindTopLevel(std::string_view AClassName, std::string_view ACaption) override;
    TWindowHandle FirstChild(TWindowHandle AParent, std::string_view AClassName) override;
    TWindowHandle NextSibling(TWindowHandle AWindow) override;
    std::string ClassName(TWindowHandle AWindow) override;
    std::string Text(TWindowHandle AWindow) override;
    bool IsEnabled(TWindowHandle AWindow) override;
    void SetText(TWindowHandle AWindow, std::string_view AText) override;
    void Click(TWindowHandle AWindow) override;
    void SetFocus(TWindowHandle AWindow) override;
    void SelectFrom(TWindowHandle AWindow, int APosition) override;
    void SendChar(TWindowHandle AWindow, char32_t AChar) override;
    void PostClose(TWindowHandle AWindow) override;

    TWindowHandle Focused() const;

  private:
    struct TWindow {
        TWindowHandle Parent = 0;
        std::string ClassName;
        std::u32string Text;
        bool Enabled = true;
        size_t SelStart = std::u32string::npos;  // npos: no selection, the caret at the end
        int Clicks = 0;
        TClickHandler OnClick;
        std::vector<TWindowHandle> Children;
    };

    TWindow* Find(TWindowHandle AWindow);
    const TWindow* Find(TWindowHandle AWindow) const;
    void CloseLocked(TWindowHandle AWindow);

    mutable std::mutex FLock;
    std::map<TWindowHandle, TWindow> FWindows;
    std::vector<TWindowHandle> FTopLevels;
    TWindowHandle FNext = 1;
    TWindowHandle FFocused = 0;
    int FCloseRequests = 0;
};

}  // namespace varnok::platform
