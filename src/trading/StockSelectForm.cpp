/*
 * Joins one stock box, its picker list and two buttons into a small chooser window that hands one
 * stock to a callback. ShowForm stores the request and shows the window, and the show event then
 * opens the list. A typed code or a stock picked in the list ends in SelectStock, which closes the
 * window first and calls the callback after it. Escape, the close button and the end of the list
 * close the window without a callback. An accepted close also frees the window, so a pointer from
 * StockSelectForm() must not be kept past it.
 */
#include "trading/StockSelectForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainterPath>
#include <QRegion>
#include <QTimer>

#include "datastore/StockItems.h"
#include "foundation/FlagHold.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "gridkit/StockCodeBox.h"
#include "gridkit/StockListForm.h"
#include "uikit/Fonts.h"
#include "uikit/FormHolders.h"

namespace varnok {

TStockSelectForm::TStockSelectForm(QWidget* AParent) : QWidget(AParent) {
    InstallFontSubstitutions();
    setObjectName("StockSelectForm");
    setWindowTitle("종목선택");
    // Qt frees the window by deleteLater once a close is accepted, so code that called close()
    // from inside a member can still return normally.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QFont font(QStringLiteral("굴림체"));
    font.setPointSize(10);
    setFont(font);
    setFixedSize(285, 38);

    auto* panel = new QHBoxLayout(this);
    panel->setContentsMargins(6, 6, 6, 6);
    panel->setSpacing(4);
    FStockComboBox = new TStockCodeBox(this);
    FStockComboBox->setObjectName("StockComboBox");
    FStockComboBox->LogTag = "TStockSelectForm.StockCombo";
    FStockComboBox->PickerPlace = {QPoint(-4, 8), kListHeight, false};
    // The box asks this before acting on a change; ShowForm raises the flag while it empties the
    // text itself.
    FStockComboBox->IsHeld = [this] { return FDisableEvent; };
    FStockComboBox->OnCodeTyped = [this](const std::string& ACode) {
        // SelectStock drops a null stock, so a lookup without a result leaves the window open for
        // more typing.
        SelectStock(StockItems().StockItem(ACode));
    };
    FStockComboBox->OnStockPicked = [this](const std::shared_ptr<TStockItem>& AStock) {
        SelectStock(AStock);
    };
    FStockComboBox->OnEscape = [this] { close(); };
    // The list ended by itself (a press outside it): the box goes with it.
    FStockComboBox->OnPickerGone = [self = QPointer<TStockSelectForm>(this)] {
        // The callback may come after the window is gone; the QPointer is null by then.
        if (!self) return;
        // The close waits for the next turn of the event loop, so that the list's own callback has
        // returned before the window that holds the box starts to go.
        QTimer::singleShot(0, self.data(), [self] {
            if (self) self->close();
        });
    };
    panel->addWidget(FStockComboBox, 1);
    FOKButton = new QToolButton(this);
    FOKButton->setObjectName("OKButton");
    FOKButton->setText("확인");
    panel->addWidget(FOKButton);
    FCloseButton = new QToolButton(this);
    FCloseButton->setObjectName("CloseButton");
    FCloseButton->setText("✕");
    panel->addWidget(FCloseButton);

    QObject::connect(FOKButton, &QToolButton::clicked, this,
                     [this] { RunLogged("TStockSelectForm.OKButtonClick", [this] { OKButtonClick(); }); });
    QObject::connect(FCloseButton, &QToolButton::clicked, this, [this] { close(); });
}

TStockSelectForm::~TStockSelectForm() {
    // The list goes with the box; its end must not reach back into a box being freed.
    FStockComboBox->FreePicker();
    FCallback = nullptr;
}

void TStockSelectForm::ShowForm(TStockSelectEditsMode AEditMode, const QPoint& APt,
                                const std::string& AStockCode, TStockSelectCallback ACallback) {
    // A second call while the window shows replaces the whole request: the callback of the earlier
    // caller is dropped without being called.
    FEditMode = AEditMode;
    FPtOrg = APt;
    FStockCodeOrg = AStockCode;
    FCallback = std::move(ACallback);
    {
        // The hold covers only this block, so emptying the text is not taken for typing, while
        // later input by the user is.
        TFlagHold hold(FDisableEvent);
        move(APt);
        FStockComboBox->setEditText(QString());
    }
    // A visible window gets no new show event here, so this path does not open the list again.
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    // In front of the program's windows until it closes, without holding up the caller.
    setWindowModality(Qt::ApplicationModal);
    // The modality must be set before this, as Qt applies it only when a window is shown. show()
    // runs showEvent, and so opens the list, before the focus goes to the box below.
    show();
    raise();
    activateWindow();
    FStockComboBox->setFocus();
}

void TStockSelectForm::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    RunLogged("TStockSelectForm.FormShow", [this] { ShowStockListForm(""); });
}

void TStockSelectForm::resizeEvent(QResizeEvent* AEvent) {
    QWidget::resizeEvent(AEvent);
    // The mask cuts the corners to a radius of 5 pixels. It is built from the current rectangle,
    // so it has to be made anew for each size.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 5, 5);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void TStockSelectForm::closeEvent(QCloseEvent* AEvent) {
    QWidget::closeEvent(AEvent);
    // The base handler decides first; a refused close keeps the list open along with the window.
    if (!AEvent->isAccepted()) return;
    CloseStockListForm();
}

TStockListForm* TStockSelectForm::StockListForm() const {
    return FStockComboBox->Picker();
}

bool TStockSelectForm::IsListShowing() const {
    return FStockComboBox->PickerShowing();
}

void TStockSelectForm::ShowStockListForm(const std::string& AText) {
    FStockComboBox->ShowPicker(AText);
}

void TStockSelectForm::CloseStockListForm() {
    // Closed by the box: its end does not close the box too.
    FStockComboBox->ClosePicker();
}

void TStockSelectForm::SelectStock(const std::shared_ptr<TStockItem>& AStockItem) {
    if (!AStockItem) return;

    // Mode and callback are copied before close(), which starts the end of this object; the call
    // below then needs nothing from the window, and the callback runs with the chooser already
    // closed.
    const TStockSelectCallback callback = FCallback;
    const TStockSelectEditsMode mode = FEditMode;
    close();
    if (callback) callback(mode, AStockItem);
}

void TStockSelectForm::OKButtonClick() {
    FStockComboBox->PickAndClose();
}

void TStockSelectForm::keyPressEvent(QKeyEvent* AEvent) {
    // Escape that reaches the window goes in two steps: the first press closes a showing list, the
    // next one the window. Escape reported by the box through OnEscape closes the window at once.
    if (AEvent->key() == Qt::Key_Escape) {
        if (IsListShowing())
            CloseStockListForm();
        else
            close();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

TStockSelectForm* StockSelectForm() {
    return OneForm<TStockSelectForm>();
}

bool StockSelectFormIsShowing() {
    // Asks for an existing window only, so the question itself does not create one.
    TStockSelectForm* form = OneFormIfAny<TStockSelectForm>();
    return form && form->isVisible();
}

void FreeStockSelectForm() {
    FreeOneForm<TStockSelectForm>();
}

}  // namespace varnok
