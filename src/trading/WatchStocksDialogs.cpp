/*
 * Builds and runs the two modal dialogs of the watch list: one edits the text of a blank row, the
 * other the buy price of a stock. Each static ShowForm creates the dialog, puts it in a slot held
 * by the current context, centres it over the calling control, fills it and blocks in exec().
 * Afterwards it asks the slot whether the dialog still exists, reads the input, frees the dialog
 * and only then runs the caller's callback. The callback therefore gets copied values and runs
 * when the dialog is gone.
 */
#include "trading/WatchStocksDialogs.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "broker/HogaHelper.h"
#include "datastore/StockItems.h"
#include "foundation/ProcessContext.h"
#include "uikit/Fonts.h"
#include "uikit/FormHolders.h"

namespace varnok {

namespace {
// The price dialog and the blank-row text dialog while they show, held by the current context.
using TBuyPriceFormSlot = TFormSlot<TWatchStockBuyAvgPriceForm>;
using TBlankSettingsFormSlot = TFormSlot<TWatchStocksBlankSettingsForm>;
}  // namespace

namespace {
// The dialog's "확인" (its default) and "취소", right-aligned, accepting and rejecting it.
QHBoxLayout* OkCancelRow(QDialog* ADialog, QPushButton*& AOK, QPushButton*& ACancel) {
    // The buttons are children of the dialog, which deletes them; the layout has no owner until
    // the caller adds it to its own. The two reference parameters fill the form's button members.
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    AOK = new QPushButton("확인", ADialog);
    AOK->setDefault(true);
    ACancel = new QPushButton("취소", ADialog);
    buttons->addWidget(AOK);
    buttons->addWidget(ACancel);
    QObject::connect(AOK, &QPushButton::clicked, ADialog, &QDialog::accept);
    QObject::connect(ACancel, &QPushButton::clicked, ADialog, &QDialog::reject);
    return buttons;
}
}  // namespace

// Works in screen coordinates, as move() needs for a top-level window. A dialog wider than the
// control sticks out on both sides: 481 wide over a control 300 wide at x 100, it lands at 100 -
// 90 = 10.
void CentreOver(QWidget* ADialog, const QWidget* AControl) {
    if (!ADialog || !AControl) return;
    const QPoint origin = AControl->mapToGlobal(QPoint(0, 0));
    ADialog->move(origin.x() + (AControl->width() - ADialog->width()) / 2,
                  origin.y() + (AControl->height() - ADialog->height()) / 2);
}

// ---- the blank row's text

TWatchStocksBlankSettingsForm::TWatchStocksBlankSettingsForm(QWidget* AParent) : QDialog(AParent) {
    InstallFontSubstitutions();
    setObjectName("WatchStocksBlankSettingsForm");
    setWindowTitle("빈줄 설정");
    // The fixed size is known before the first show, so CentreOver can already use it.
    setFixedSize(481, 84);
    auto* root = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel("빈줄 문자열", this));
    FEdit = new QLineEdit(this);
    FEdit->setObjectName("BlankEdit");
    // The limit also cuts text set by the program: a longer stored text appears, and comes back,
    // with 50 characters.
    FEdit->setMaxLength(50);
    row->addWidget(FEdit, 1);
    root->addLayout(row);
    root->addLayout(OkCancelRow(this, FOK, FCancel));
}

void TWatchStocksBlankSettingsForm::ShowForm(QWidget* ABaseWinControl, const std::string& ABlankText,
                                             const TCallback& ACallback) {
    // The parent is the control's top-level window, so destroying that window while exec() runs
    // destroys the dialog too.
    auto* form = new TWatchStocksBlankSettingsForm(ABaseWinControl ? ABaseWinControl->window() : nullptr);
    TBlankSettingsFormSlot& slot = ContextOwned<TBlankSettingsFormSlot>();
    // A dialog already in the slot gives way to the new one, whereas the buy price dialog stays
    // and turns the second call away.
    slot.Free();
    slot.Get([form] { return form; });
    form->setWindowFlag(Qt::Dialog);
    CentreOver(form, ABaseWinControl);
    form->FEdit->setText(QString::fromStdString(ABlankText).trimmed());
    // Every ending but an accept, closing the window included, becomes mrCancel, which is 2 and
    // not the 0 of QDialog::Rejected.
    const int result = form->exec() == QDialog::Accepted ? mrOk : mrCancel;
    // A window freed while the dialog showed took the dialog along: no answer then.
    if (!slot.IfAny()) return;
    // Read before Free destroys the edit. The callback also runs after a cancel, so it has to
    // check the result.
    const std::string text = form->FEdit->text().trimmed().toStdString();
    slot.Free();
    if (ACallback) ACallback(text, result);
}

// ---- the buy price

void TTickSpinBox::stepBy(int ASteps) {
    // The step is set once, before the base class multiplies it by ASteps: with a tick of 50, Page
    // Up (ten steps) adds 500 even if the tick changes on the way. The minimum of 1 keeps the
    // arrows working should the tick be 0.
    setSingleStep(static_cast<int>(std::max<int64_t>(1, THogaHelper::HogaUnit(value()))));
    QSpinBox::stepBy(ASteps);
}

TWatchStockBuyAvgPriceForm::TWatchStockBuyAvgPriceForm(QWidget* AParent) : QDialog(AParent) {
    InstallFontSubstitutions();
    setObjectName("WatchStockBuyAvgPriceForm");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    auto* root = new QGridLayout(this);
    root->addWidget(new QLabel("매수가", this), 0, 0);
    FName = new QLabel(this);
    FName->setObjectName("StockNameLabel");
    root->addWidget(FName, 0, 1);
    // The frameless window has no title bar to close it by, so it brings its own button, which
    // cancels.
    auto* close = new QToolButton(this);
    close->setText("✕");
    root->addWidget(close, 0, 2);
    FPrice = new TTickSpinBox(this);
    FPrice->setObjectName("PriceEdit");
    FPrice->setRange(0, 99999999);
    // Only an initial value: stepBy replaces it before each step.
    FPrice->setSingleStep(1000);
    FPrice->setGroupSeparatorShown(true);
    FPrice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    root->addWidget(FPrice, 1, 0, 1, 3);
    root->addLayout(OkCancelRow(this, FOK, FCancel), 2, 0, 1, 3);
    QObject::connect(close, &QToolButton::clicked, this, &QDialog::reject);
    resize(240, 110);
}

TWatchStockBuyAvgPriceForm::~TWatchStockBuyAvgPriceForm() = default;

TWatchStockBuyAvgPriceForm* TWatchStockBuyAvgPriceForm::Showing() {
    const auto* slot = ContextExisting<TBuyPriceFormSlot>();
    return slot ? slot->IfAny() : nullptr;
}

void TWatchStockBuyAvgPriceForm::changeEvent(QEvent* AEvent) {
    QDialog::changeEvent(AEvent);
    if (AEvent->type() != QEvent::ActivationChange || !isVisible()) return;
    // Until the dialog has been active once, a lost activation means nothing; otherwise one that
    // comes up in the background would close before the user reached it.
    if (isActiveWindow()) {
        FWasActive = true;
        return;
    }
    if (!FWasActive) return;
    // Decided after the events of the moment: an activation that passes through another window of
    // the program while the dialog is modal comes straight back to it.
    QTimer::singleShot(0, this, [this] {
        // The timer is bound to the dialog and dies with it, and the visibility test skips a
        // dialog that a button has closed meanwhile.
        if (isVisible() && !isActiveWindow() && QApplication::activeWindow() != this) reject();
    });
}

int TWatchStockBuyAvgPriceForm::ShowForm(QWidget* ABaseWinControl, const TWatchStockData& AData,
                                         const TCallback& ACallback) {
    // exec() runs an event loop, so a second call can arrive while the first waits. Its data and
    // callback are dropped, and the dialog keeps the first call's stock.
    if (TWatchStockBuyAvgPriceForm* showing = Showing()) {
        showing->raise();
        showing->activateWindow();
        return QDialog::Rejected;
    }
    auto* form = new TWatchStockBuyAvgPriceForm(ABaseWinControl ? ABaseWinControl->window() : nullptr);
    TBuyPriceFormSlot& slot = ContextOwned<TBuyPriceFormSlot>();
    slot.Adopt(form);
    form->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    form->FData = AData;
    CentreOver(form, ABaseWinControl);
    form->FStockItem = StockItems().StockItem(AData.StockCode);
    form->FName->setText(
        QString::fromStdString(form->FStockItem ? form->FStockItem->StockName() : AData.StockCode));
    const int64_t start = AData.AvgPrice > 0 ? AData.AvgPrice : StockItems().GetC(AData.StockCode);
    // Clamped in 64 bits before the narrowing to int, so an oversized price becomes 99999999
    // instead of wrapping.
    form->FPrice->setValue(static_cast<int>(std::clamp<int64_t>(start, 0, 99999999)));
    const int result = form->exec();
    // A window freed while the dialog showed took the dialog along: no answer then.
    if (!slot.IfAny()) return QDialog::Rejected;
    const int32_t price = form->FPrice->value();
    slot.Free();
    // A price of 0 is within the range and is passed on like any other.
    if (result == QDialog::Accepted && ACallback) ACallback(price);
    return result;
}

}  // namespace varnok
