/*
 * Keeps a desktop of windows in memory: a map from handle to window, plus lists of top-level
 * windows and of each parent's children in creation order. Public methods take FLock and then use
 * Find or CloseLocked, which expect it to be held already. Handles come from a rising counter and
 * are not reused, so a closed window's handle finds nothing and calls on it do nothing. Text is
 * decoded from UTF-8 when stored and encoded again when read.
 */
#include "windows/WindowSet.h"

#include <algorithm>

namespace varnok::platform {

namespace {

// The set keeps texts as code points so that selections count characters, as edits do.
std::u32string FromUtf8(std::string_view AText) {
    std::u32string Result;
    for (size_t I = 0; I < AText.size();) {
        auto Lead = static_cast<unsigned char>(AText[I]);
        // The high bits of the lead byte give the length: 0xEA >> 4 is 14, so three bytes. A stray
        // continuation byte such as 0x80 matches no case and gives 0.
        int Len = Lead < 0x80 ? 1 : (Lead >> 5) == 6 ? 2 : (Lead >> 4) == 14 ? 3 : (Lead >> 3) == 30 ? 4 : 0;
        // Steps one byte past bad input, so the loop always advances. The length check also keeps
        // the reads below inside the text: a three-byte character cut after two bytes becomes two
        // replacement characters.
        if (Len == 0 || I + Len > AText.size()) {
            Result.push_back(U'\uFFFD');
            ++I;
            continue;
        }
        // The shift leaves just the lead's payload bits: for three bytes 0x7F >> 3 is 0x0F. EA B0
        // 80 thus gives 0x0A, then 0x2B0, then 0xAC00.
        char32_t Cp = Len == 1 ? Lead : Lead & (0x7F >> Len);
        for (int K = 1; K < Len; ++K) Cp = (Cp << 6) | (static_cast<unsigned char>(AText[I + K]) & 0x3F);
        Result.push_back(Cp);
        I += Len;
    }
    return Result;
}

// Uses the shortest form for each range, so 0xAC00 becomes EA B0 80 again. Bytes replaced on
// decoding come back as an encoded U+FFFD, not as they were.
std::string ToUtf8(const std::u32string& AText) {
    std::string Result;
    for (char32_t Cp : AText) {
        if (Cp < 0x80) {
            Result.push_back(static_cast<char>(Cp));
        } else if (Cp < 0x800) {
            Result.push_back(static_cast<char>(0xC0 | (Cp >> 6)));
            Result.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
        } else if (Cp < 0x10000) {
            Result.push_back(static_cast<char>(0xE0 | (Cp >> 12)));
            Result.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
            Result.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
        } else {
            Result.push_back(static_cast<char>(0xF0 | (Cp >> 18)));
            Result.push_back(static_cast<char>(0x80 | ((Cp >> 12) & 0x3F)));
            Result.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
            Result.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
        }
    }
    return Result;
}

}  // namespace

// The pointer leads into the map, so it must not be used after the lock is released or the window
// erased.
TWindowSet::TWindow* TWindowSet::Find(TWindowHandle AWindow) {
    auto It = FWindows.find(AWindow);
    return It == FWindows.end() ? nullptr : &It->second;
}

const TWindowSet::TWindow* TWindowSet::Find(TWindowHandle AWindow) const {
    auto It = FWindows.find(AWindow);
    return It == FWindows.end() ? nullptr : &It->second;
}

TWindowHandle TWindowSet::AddTopLevel(std::string AClassName, std::string ACaption) {
    std::lock_guard Lock(FLock);
    TWindowHandle Handle = FNext++;
    TWindow& W = FWindows[Handle];
    W.ClassName = std::move(AClassName);
    W.Text = FromUtf8(ACaption);
    FTopLevels.push_back(Handle);
    return Handle;
}

TWindowHandle TWindowSet::AddChild(TWindowHandle AParent, std::string AClassName, std::string AText,
                                   bool AEnabled) {
    std::lock_guard Lock(FLock);
    TWindow* Parent = Find(AParent);
    // Leaves before a handle is taken, so a failed call changes nothing.
    if (!Parent) return 0;
    TWindowHandle Handle = FNext++;
    Parent->Children.push_back(Handle);
    TWindow& W = FWindows[Handle];  // Parent may move: not used after this line
    W.Parent = AParent;
    W.ClassName = std::move(AClassName);
    W.Text = FromUtf8(AText);
    W.Enabled = AEnabled;
    return Handle;
}

void TWindowSet::SetEnabled(TWindowHandle AWindow, bool AEnabled) {
    std::lock_guard Lock(FLock);
    if (TWindow* W = Find(AWindow)) W->Enabled = AEnabled;
}

void TWindowSet::SetOnClick(TWindowHandle AWindow, TClickHandler AHandler) {
    std::lock_guard Lock(FLock);
    if (TWindow* W = Find(AWindow)) W->OnClick = std::move(AHandler);
}

void TWindowSet::CloseLocked(TWindowHandle AWindow) {
    TWindow* W = Find(AWindow);
    if (!W) return;
    // Works on a copy because each child's close removes it from this window's own list, which
    // would upset a loop over that list.
    std::vector<TWindowHandle> Children = W->Children;
    for (TWindowHandle Child : Children) CloseLocked(Child);
    // Unlinks the window from the list that holds it. The searches use Find on listed handles
    // without a null check, so no list may keep a handle whose window is gone.
    if (W->Parent) {
        if (TWindow* Parent = Find(W->Parent)) std::erase(Parent->Children, AWindow);
    } else {
        std::erase(FTopLevels, AWindow);
    }
    if (FFocused == AWindow) FFocused = 0;
    FWindows.erase(AWindow);
}

void TWindowSet::Close(TWindowHandle AWindow) {
    std::lock_guard Lock(FLock);
    CloseLocked(AWindow);
}

bool TWindowSet::Exists(TWindowHandle AWindow) const {
    std::lock_guard Lock(FLock);
    return Find(AWindow) != nullptr;
}

// The count goes with the window and reads 0 once it is closed, while the count of close requests
// belongs to the whole set and stays.
int TWindowSet::ClickCount(TWindowHandle AWindow) const {
    std::lock_guard Lock(FLock);
    const TWindow* W = Find(AWindow);
    return W ? W->Clicks : 0;
}

int TWindowSet::CloseRequestCount() const {
    std::lock_guard Lock(FLock);
    return FCloseRequests;
}

std::vector<TWindowHandle> TWindowSet::TopLevels(const std::string& ACaption) const {
    std::lock_guard Lock(FLock);
    std::vector<TWindowHandle> Result;
    auto Caption = FromUtf8(ACaption);
    for (TWindowHandle H : FTopLevels)
        if (Find(H)->Text == Caption) Result.push_back(H);
    return Result;
}

TWindowHandle TWindowSet::FindTopLevel(std::string_view AClassName, std::string_view ACaption) {
    std::lock_guard Lock(FLock);
    auto Caption = FromUtf8(ACaption);
    for (TWindowHandle H : FTopLevels) {
        const TWindow* W = Find(H);
        if (W->Text == Caption && (AClassName.empty() || W->ClassName == AClassName)) return H;
    }
    return 0;
}

TWindowHandle TWindowSet::FirstChild(TWindowHandle AParent, std::string_view AClassName) {
    std::lock_guard Lock(FLock);
    const TWindow* Parent = Find(AParent);
    if (!Parent) return 0;
    for (TWindowHandle H : Parent->Children)
        if (AClassName.empty() || Find(H)->ClassName == AClassName) return H;
    return 0;
}

TWindowHandle TWindowSet::NextSibling(TWindowHandle AWindow) {
    std::lock_guard Lock(FLock);
    const TWindow* W = Find(AWindow);
    if (!W) return 0;
    // Top-level windows have no parent to hold their order, so their siblings are the set's own
    // list.
    const std::vector<TWindowHandle>& Siblings = W->Parent ? Find(W->Parent)->Children : FTopLevels;
    auto It = std::find(Siblings.begin(), Siblings.end(), AWindow);
    return It == Siblings.end() || std::next(It) == Siblings.end() ? 0 : *std::next(It);
}

std::string TWindowSet::ClassName(TWindowHandle AWindow) {
    std::lock_guard Lock(FLock);
    const TWindow* W = Find(AWindow);
    return W ? W->ClassName : std::string();
}

std::string TWindowSet::Text(TWindowHandle AWindow) {
    std::lock_guard Lock(FLock);
    const TWindow* W = Find(AWindow);
    return W ? ToUtf8(W->Text) : std::string();
}

bool TWindowSet::IsEnabled(TWindowHandle AWindow) {
    std::lock_guard Lock(FLock);
    const TWindow* W = Find(AWindow);
    return W && W->Enabled;
}

void TWindowSet::SetText(TWindowHandle AWindow, std::string_view AText) {
    std::lock_guard Lock(FLock);
    if (TWindow* W = Find(AWindow)) {
        W->Text = FromUtf8(AText);
        // npos means no selection. An old start could lie beyond the new text, where the erase in
        // SendChar would throw.
        W->SelStart = std::u32string::npos;
    }
}

void TWindowSet::Click(TWindowHandle AWindow) {
    TClickHandler Handler;
    {
        std::lock_guard Lock(FLock);
        TWindow* W = Find(AWindow);
        // A disabled window takes no clicks, as on a real desktop.
        if (!W || !W->Enabled) return;
        ++W->Clicks;
        FFocused = AWindow;
        // The handler is copied out and called after the lock is released, so it may call back
        // into the set, even to close the clicked window.
        Handler = W->OnClick;
    }
    if (Handler) Handler(AWindow);
}

void TWindowSet::SetFocus(TWindowHandle AWindow) {
    std::lock_guard Lock(FLock);
    if (Find(AWindow)) FFocused = AWindow;
}

TWindowHandle TWindowSet::Focused() const {
    std::lock_guard Lock(FLock);
    return FFocused;
}

// Position 1 is index 0, and smaller values count as 1. In "abcd", position 3 stores index 2, so a
// typed x gives "abx". A position past the end is held to the text's length, and the next
// character is simply appended.
void TWindowSet::SelectFrom(TWindowHandle AWindow, int APosition) {
    std::lock_guard Lock(FLock);
    if (TWindow* W = Find(AWindow))
        W->SelStart = std::min(W->Text.size(), static_cast<size_t>(std::max(APosition, 1) - 1));
}

void TWindowSet::SendChar(TWindowHandle AWindow, char32_t AChar) {
    std::lock_guard Lock(FLock);
    TWindow* W = Find(AWindow);
    if (!W || !W->Enabled) return;
    if (W->SelStart != std::u32string::npos) W->Text.erase(W->SelStart);
    W->Text.push_back(AChar);
    // Drops the selection so that the next character is added after this one instead of replacing
    // it.
    W->SelStart = std::u32string::npos;
}

void TWindowSet::PostClose(TWindowHandle AWindow) {
    std::lock_guard Lock(FLock);
    // Requests for windows already gone are not counted. The others close before the call returns,
    // which callers written to the interface must not rely on.
    if (!Find(AWindow)) return;
    ++FCloseRequests;
    CloseLocked(AWindow);
}

}  // namespace varnok::platform
