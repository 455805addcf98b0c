#pragma once
// The stock-code box every window that picks a stock shows: an editable combo whose drop-down lists
// the recent codes with their names, a picker popup under it that narrows as the user types, and the
// box's keys (Enter picks, the arrows walk the picker, Escape closes it). Six characters naming a
// known stock are taken at once. A click into the box (not a drag) selects what it shows when that is
// no text being edited: the text the box showed as it took the focus, a code it took, a pick, what
// Enter or Escape left. A code typed next replaces it; a further click places the caret for an edit.
// A pick or an Enter on text that names no stock is said in words under the box, and what the user
// types next, after a click into the box or not, replaces that text.
// The host decides what a code does and where the recent list is stored; a sector box is the same box
// with its own code rule and list (a subclass above the kit).

#include <QComboBox>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "uikit/FormHolders.h"

class QKeyEvent;

namespace varnok {

class TStockItem;
class TStockListForm;
class TToastForm;

class TStockCodeBox : public QComboBox {
    Q_OBJECT
  public:
    // Where the picker shows: below the box, moved by Offset (above it, as far from it, where the screen
    // ends below); Height 0 keeps the picker's own. A picker with OwnWindow has no parent window (the
    // bar's picker outgrows the bar).
    struct TPickerPlace {
        QPoint Offset;
        int Height = 0;
        bool OwnWindow = false;
    };

    // ADropDownWidth: the least width of the recent list's drop-down (codes and names); 0 leaves it.
    explicit TStockCodeBox(QWidget* AParent, int ADropDownWidth = 0);
    ~TStockCodeBox() override;

    // --- what the host decides
    std::function<void(const std::string& ACode)> OnCodeTyped;  // the text became a whole code
    std::function<void(const std::shared_ptr<TStockItem>& AStock)> OnStockPicked;
    std::function<void(const std::string& AText)> OnEnter;  // Enter with no picker, the typed text
    std::function<void()> OnEscape;                         // Escape with no picker
    std::function<void()> OnPickerGone;  // the picker ended on its own (a pick, a press outside)
    std::function<bool()> IsHeld;        // while true, text changes do nothing
    TPickerPlace PickerPlace;
    bool PickerOnEmptyText = true;
    // The arrows walk the recent list while no picker shows (else they do nothing then).
    bool ArrowsWalkRecent = false;
    std::string LogTag = "TStockCodeBox";

    // The text trimmed and upper-cased.
    std::string TypedText() const;
    // Sets the text without acting on it.
    void SetTextQuietly(const std::string& AText);
    // Says under the box, for a few seconds, that AText names no stock; the text the box holds is
    // selected, so that what the user types next replaces it.
    void SayNoStock(const std::string& AText);
    // The words SayNoStock shows while they show; null otherwise.
    TToastForm* NoStockWords() const;

    // --- the recent list: codes as the items' text, names in a second column, the latest on top
    // Puts the code first (see PutFirstInRecentList); gives true when it was new.
    bool PutFirst(const std::string& ACode, const std::string& AName, int AMaxCount);
    void Fill(const std::vector<std::pair<std::string, std::string>>& ACodesAndNames);
    std::vector<std::string> Codes() const;

    // --- the picker
    virtual bool PickerShowing() const;
    // Shows the picker filtered by AText, or filters the one showing.
    virtual void ShowPicker(const std::string& AText);
    virtual void MovePicker(bool AUp);
    // Reports the picker's focused row and closes it.
    virtual void PickAndClose();
    // Closes the picker as the box's own act: OnPickerGone is not called.
    virtual void ClosePicker();
    // Closes the picker when the mouse cursor is outside it.
    void CheckPickerClose();
    TStockListForm* Picker() const;
    // Frees the picker, which calls the box no more; inside the picker's own pick (a host that frees
    // the box or its window in its answer) it goes once the pick returns.
    void FreePicker();
    // Hides the picker now and frees it once the running event returns.
    void FreePickerLater();
    // The host is going: the box tells it nothing more and frees its picker.
    void Detach();

    // The keys the box takes (Enter, the arrows, Escape); a host that sees keys before the box (an
    // application filter) hands them here first. Gives true when taken.
    bool HandleKey(QKeyEvent* AEvent);
    bool IsBoxObject(const QObject* AObject) const;

  protected:
    // The text is a whole code: by default six characters naming a known stock.
    virtual bool IsWholeCode(const std::string& AText) const;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    // Where a popup of APopupSize shows by the box (screen coordinates): below it, AOffset.y() lower and
    // AOffset.x() to the right; above it, as far from it, where the screen's free area ends below (a
    // bar at the bottom of the screen); always inside that area.
    QPoint PopupPos(const QSize& APopupSize, const QPoint& AOffset) const;
    QPoint PickerPos(const QSize& APickerSize) const;
    // Runs the host's answer to a pick in a popup of the box. The answer may free the box, or the
    // window holding it, while the popup's pick still runs: a popup freed meanwhile goes once the pick
    // returns (see InPick).
    void RunPick(const std::function<void()>& AAnswer);
    bool InPick() const { return FInPick > 0; }
    // The box took its text (a code, a pick) or the user left it (Enter, Escape): the next click into
    // the box selects it.
    void MarkTextTaken() { FSelectOnClick = true; }

  private:
    void TextChanged();
    TStockListForm* GetPicker();

    TFormSlot<TStockListForm> FPicker;
    int FInPick = 0;
    QPointer<TToastForm> FNoStockWords;
    // The box took the focus or its text (see MarkTextTaken), or said its text names no stock, and the
    // user has neither typed nor clicked into it since: the next click into the box selects the text.
    bool FSelectOnClick = false;
    bool FClickSelects = false;
    // The box said its text names no stock and the user has pressed no key since: the next character
    // typed replaces the text.
    bool FReplaceOnTyping = false;
};

}  // namespace varnok
