#include "gridkit/StockCodeBox.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>
#include <utility>

#include "datastore/StockItems.h"
#include "foundation/MyDebug.h"
#include "gridkit/StockListForm.h"
#include "uikit/RecentCombo.h"
#include "uikit/Toast.h"

namespace varnok {

namespace {
constexpr int kNoStockWordsMs = 3000;
constexpr int kNoStockWordsAlpha = 230;
// What the words repeat of the typed text.
constexpr int kNoStockShownChars = 20;
// Between the box and the words.
constexpr int kNoStockWordsGap = 2;

bool IsModifierKey(int AKey) {
    return AKey == Qt::Key_Shift || AKey == Qt::Key_Control || AKey == Qt::Key_Alt || AKey == Qt::Key_Meta ||
           AKey == Qt::Key_AltGr || AKey == Qt::Key_CapsLock;
}

// A key that puts text into the box: a character or a paste (not Enter, Tab or a key that moves the
// caret or deletes).
bool IsTyping(const QKeyEvent* AKey) {
    if (AKey->matches(QKeySequence::Paste)) return true;
    const QString text = AKey->text();
    return !text.isEmpty() && text.at(0).isPrint() &&
           !(AKey->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}
}  // namespace

TStockCodeBox::TStockCodeBox(QWidget* AParent, int ADropDownWidth) : QComboBox(AParent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setMaxVisibleItems(20);
    // Codes in column 0 (the box's text), names beside them in the drop-down.
    auto* model = new QStandardItemModel(0, 2, this);
    setModel(model);
    auto* view = new QTreeView(this);
    view->setHeaderHidden(true);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    if (ADropDownWidth > 0) view->setMinimumWidth(ADropDownWidth);
    setView(view);
    setModelColumn(0);
    // The box has the focus and hands its line edit the keys it does not take without an event
    // filter in between: the keys are watched on both.
    installEventFilter(this);
    lineEdit()->installEventFilter(this);
    connect(this, &QComboBox::editTextChanged, this,
            [this] { RunLogged(LogTag + ".Change", [this] { TextChanged(); }); });
}

TStockCodeBox::~TStockCodeBox() {
    disconnect(this);
    Detach();
    delete FNoStockWords.data();
}

void TStockCodeBox::Detach() {
    // A text change while the window's children go (a focus loss) reaches the host no more.
    IsHeld = [] { return true; };
    OnCodeTyped = nullptr;
    OnStockPicked = nullptr;
    OnEnter = nullptr;
    OnEscape = nullptr;
    OnPickerGone = nullptr;
    FreePicker();
}

std::string TStockCodeBox::TypedText() const {
    return currentText().trimmed().toUpper().toStdString();
}

void TStockCodeBox::SetTextQuietly(const std::string& AText) {
    const QSignalBlocker block(this);
    setEditText(QString::fromStdString(AText));
}

void TStockCodeBox::SayNoStock(const std::string& AText) {
    MyDebug().DebugOutput(LogTag + "|no stock|" + AText, true);
    QString shown = QString::fromStdString(AText);
    if (shown.size() > kNoStockShownChars) shown = shown.left(kNoStockShownChars) + QStringLiteral("…");
    delete FNoStockWords.data();
    auto* words = new TToastForm();
    FNoStockWords = words;
    words->ShowForm(nullptr, QStringLiteral("'%1'에 해당하는 종목이 없습니다.").arg(shown).toStdString(),
                    kNoStockWordsMs, kNoStockWordsAlpha, false);
    words->move(PopupPos(words->size(), QPoint(0, kNoStockWordsGap)));
    // What the user types next is a new code, never added to the one of no stock: the text is
    // selected, and so it is again by the click that places the caret in it; typed keys replace it
    // even where the selection was lost meanwhile.
    lineEdit()->selectAll();
    FSelectOnClick = true;
    FReplaceOnTyping = true;
}

TToastForm* TStockCodeBox::NoStockWords() const {
    return FNoStockWords.data();
}

bool TStockCodeBox::IsWholeCode(const std::string& AText) const {
    return AText.size() == 6 && StockItems().Exists(AText);
}

void TStockCodeBox::TextChanged() {
    if (IsHeld && IsHeld()) return;
    const std::string text = TypedText();
    if (IsWholeCode(text)) {
        ClosePicker();
        MarkTextTaken();
        if (OnCodeTyped) OnCodeTyped(text);
    } else if (!text.empty() || PickerOnEmptyText) {
        ShowPicker(currentText().trimmed().toStdString());
    }
    hidePopup();
}

// ---- the recent list

bool TStockCodeBox::PutFirst(const std::string& ACode, const std::string& AName, int AMaxCount) {
    return PutFirstInRecentList(this, QString::fromStdString(ACode), QString::fromStdString(AName),
                                AMaxCount);
}

void TStockCodeBox::Fill(const std::vector<std::pair<std::string, std::string>>& ACodesAndNames) {
    auto* rows = static_cast<QStandardItemModel*>(model());
    rows->removeRows(0, rows->rowCount());
    for (const auto& [code, name] : ACodesAndNames)
        rows->appendRow({new QStandardItem(QString::fromStdString(code)),
                         new QStandardItem(QString::fromStdString(name))});
}

std::vector<std::string> TStockCodeBox::Codes() const {
    std::vector<std::string> codes;
    for (int i = 0; i < count(); ++i) codes.push_back(itemText(i).toStdString());
    return codes;
}

// ---- the picker

TStockListForm* TStockCodeBox::Picker() const {
    return FPicker.IfAny();
}

bool TStockCodeBox::PickerShowing() const {
    return FPicker && FPicker->IsShowing();
}

QPoint TStockCodeBox::PopupPos(const QSize& APopupSize, const QPoint& AOffset) const {
    const QPoint top = mapToGlobal(QPoint(AOffset.x(), 0));
    QPoint at(top.x(), top.y() + height() + AOffset.y());
    const QScreen* screen = QGuiApplication::screenAt(mapToGlobal(rect().center()));
    if (!screen) screen = this->screen();
    if (!screen) return at;
    const QRect area = screen->availableGeometry();
    // Below the box; above it, as far from it, where the area ends below and there is more room above.
    const int roomBelow = area.bottom() + 1 - at.y();
    const int above = top.y() - AOffset.y() - APopupSize.height();
    if (roomBelow < APopupSize.height() && top.y() - AOffset.y() - area.top() > roomBelow) at.setY(above);
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - APopupSize.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - APopupSize.height())));
    return at;
}

QPoint TStockCodeBox::PickerPos(const QSize& APickerSize) const {
    return PopupPos(APickerSize, PickerPlace.Offset);
}

namespace {
// The picker calls the box no more.
void Disconnect(TStockListForm* APicker) {
    APicker->OnStockSelect = nullptr;
    APicker->OnMyFormDestroy = nullptr;
    APicker->OnMyFormDeactivating = nullptr;
}
}  // namespace

TStockListForm* TStockCodeBox::GetPicker() {
    // A picker that showed and closed frees itself: never show it again.
    if (FPicker && FPicker->property("WasShown").toBool() && !FPicker->IsShowing()) FreePickerLater();
    return FPicker.Get([this] {
        auto* picker = new TStockListForm(PickerPlace.OwnWindow ? nullptr : window());
        picker->OnStockSelect = [this](const std::shared_ptr<TStockItem>& AStock) {
            // No match reports no stock: the picker closes, and typed text hears that it names none.
            if (!AStock) {
                if (const std::string text = TypedText(); !text.empty()) SayNoStock(text);
                return;
            }
            MarkTextTaken();
            if (!OnStockPicked) return;
            RunPick([picked = OnStockPicked, AStock] { picked(AStock); });
        };
        picker->OnMyFormDestroy = [this, picker] {
            // Told from the picker's destructor: the slot lets go of it before the host hears.
            if (FPicker.IfAny() == picker) FPicker.Release();
            if (OnPickerGone) OnPickerGone();
        };
        picker->OnMyFormDeactivating = [this](bool& ACloseForm) { ACloseForm = !lineEdit()->hasFocus(); };
        return picker;
    });
}

void TStockCodeBox::RunPick(const std::function<void()>& AAnswer) {
    const QPointer<TStockCodeBox> self(this);
    ++FInPick;
    AAnswer();
    if (self) --FInPick;
}

void TStockCodeBox::FreePicker() {
    if (!FPicker) return;
    Disconnect(FPicker.IfAny());
    if (InPick())
        FPicker.FreeLater();
    else
        FPicker.Free();
}

void TStockCodeBox::FreePickerLater() {
    if (!FPicker) return;
    Disconnect(FPicker.IfAny());
    FPicker.FreeLater();
}

void TStockCodeBox::ShowPicker(const std::string& AText) {
    TStockListForm* picker = GetPicker();
    if (picker->IsShowing()) {
        picker->Filter(AText);
        return;
    }
    if (PickerPlace.Height > 0) picker->resize(picker->width(), PickerPlace.Height);
    picker->setProperty("WasShown", true);
    picker->ShowForm(AText, PickerPos(picker->size()), false);
    if (isEnabled()) setFocus();
}

void TStockCodeBox::MovePicker(bool AUp) {
    if (!PickerShowing()) return;
    if (AUp)
        FPicker->MoveUp();
    else
        FPicker->MoveDown();
}

void TStockCodeBox::PickAndClose() {
    if (PickerShowing()) FPicker->SelectAndClose();
}

void TStockCodeBox::ClosePicker() {
    if (!FPicker) return;
    Disconnect(FPicker.IfAny());
    // The close frees it once the running event returns, as the picker's own close does.
    FPicker->close();
    FPicker.FreeLater();
}

void TStockCodeBox::CheckPickerClose() {
    // The box's own picker: a sector box shows a list of its own instead.
    if (FPicker && FPicker->IsShowing()) FPicker->CheckFormClose();
}

// ---- the keys

bool TStockCodeBox::IsBoxObject(const QObject* AObject) const {
    return AObject == this || AObject == lineEdit();
}

bool TStockCodeBox::HandleKey(QKeyEvent* AEvent) {
    const bool press = AEvent->type() == QEvent::KeyPress;
    const bool picker = PickerShowing();
    bool taken = true;
    RunLogged(LogTag + ".Key", [&] {
        switch (AEvent->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (!press) return;
                // The text is done with, whatever came of it.
                MarkTextTaken();
                if (picker)
                    PickAndClose();
                else if (OnEnter)
                    OnEnter(TypedText());
                return;
            case Qt::Key_Up:
            case Qt::Key_Down:
                if (!picker && ArrowsWalkRecent) {
                    taken = false;
                    return;
                }
                if (press) MovePicker(AEvent->key() == Qt::Key_Up);
                return;
            case Qt::Key_Escape:
                if (!press) return;
                // What Escape leaves in the box is no text being edited any more.
                MarkTextTaken();
                if (picker)
                    ClosePicker();
                else if (OnEscape)
                    OnEscape();
                return;
            default:
                taken = false;
                return;
        }
    });
    return taken;
}

bool TStockCodeBox::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (IsBoxObject(AWatched)) {
        switch (AEvent->type()) {
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(AEvent);
                // What the user types next goes where the caret is; after the words that the text names
                // no stock it replaces the text, wherever a click (or a focus that left and came back)
                // put the caret. A key that moves the caret or edits the text keeps it.
                FSelectOnClick = false;
                if (!IsModifierKey(key->key()) && std::exchange(FReplaceOnTyping, false) && IsTyping(key) &&
                    !lineEdit()->hasSelectedText())
                    lineEdit()->selectAll();
                if (HandleKey(key)) return true;
                break;
            }
            case QEvent::KeyRelease:
                if (HandleKey(static_cast<QKeyEvent*>(AEvent))) return true;
                break;
            case QEvent::FocusIn:
                // Not when a popup of the box's own (its drop-down) hands the focus back.
                if (static_cast<QFocusEvent*>(AEvent)->reason() != Qt::PopupFocusReason)
                    FSelectOnClick = true;
                break;
            case QEvent::MouseButtonPress:
                // The click into text the box took, or the user left, places the caret first (the line
                // edit's own); its release then selects the whole text, unless the press dragged a
                // selection. The click after it places the caret for an edit.
                if (AWatched == lineEdit() && static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton) {
                    FClickSelects = std::exchange(FSelectOnClick, false);
                }
                break;
            case QEvent::MouseButtonRelease:
                if (AWatched == lineEdit() && std::exchange(FClickSelects, false) &&
                    !lineEdit()->hasSelectedText())
                    lineEdit()->selectAll();
                break;
            case QEvent::FocusOut:
                FSelectOnClick = false;
                FClickSelects = false;
                lineEdit()->end(false);
                break;
            default:
                break;
        }
    }
    return QComboBox::eventFilter(AWatched, AEvent);
}

}  // namespace varnok
