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
#include "gridkit/StockListForm.h"
#include "uikit/Fonts.h"

namespace varnok {

namespace {

struct TStockSelectFormSlot {
    QPointer<TStockSelectForm> Form;
    ~TStockSelectFormSlot() { delete Form.data(); }
};

}  // namespace

TStockSelectForm::TStockSelectForm(QWidget* AParent) : QWidget(AParent) {
    InstallFontSubstitutions();
    setObjectName("StockSelectForm");
    setWindowTitle("종목선택");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QFont font(QStringLiteral("굴림체"));
    font.setPointSize(10);
    setFont(font);
    setFixedSize(285, 38);

    auto* panel = new QHBoxLayout(this);
    panel->setContentsMargins(6, 6, 6, 6);
    panel->setSpacing(4);
    FStockComboBox = new QComboBox(this);
    FStockComboBox->setObjectName("StockComboBox");
    FStockComboBox->setEditable(true);
    FStockComboBox->setMaxVisibleItems(20);
    FStockComboBox->setInsertPolicy(QComboBox::NoInsert);
    FStockComboBox->setCompleter(nullptr);
    FStockComboBox->lineEdit()->installEventFilter(this);
    FStockComboBox->installEventFilter(this);
    panel->addWidget(FStockComboBox, 1);
    FOKButton = new QToolButton(this);
    FOKButton->setObjectName("OKButton");
    FOKButton->setText("확인");
    panel->addWidget(FOKButton);
    FCloseButton = new QToolButton(this);
    FCloseButton->setObjectName("CloseButton");
    FCloseButton->setText("✕");
    panel->addWidget(FCloseButton);

    QObject::connect(FStockComboBox, &QComboBox::editTextChanged, this, [this](const QString& AText) {
        RunLogged("TStockSelectForm.StockTextChanged", [&] { StockTextChanged(AText); });
    });
    QObject::connect(FOKButton, &QToolButton::clicked, this,
                     [this] { RunLogged("TStockSelectForm.OKButtonClick", [this] { OKButtonClick(); }); });
    QObject::connect(FCloseButton, &QToolButton::clicked, this, [this] { close(); });
}

TStockSelectForm::~TStockSelectForm() {
    // The list goes with the box; its end must not reach back into a box being freed.
    if (FStockListForm) {
        FStockListForm->OnMyFormDestroy = nullptr;
        FStockListForm->OnStockSelect = nullptr;
        FStockListForm->OnMyFormDeactivating = nullptr;
        delete FStockListForm.data();
    }
    FCallback = nullptr;
}

void TStockSelectForm::ShowForm(TStockSelectEditsMode AEditMode, const QPoint& APt,
                                const std::string& AStockCode, TStockSelectCallback ACallback) {
    FEditMode = AEditMode;
    FPtOrg = APt;
    FStockCodeOrg = AStockCode;
    FCallback = std::move(ACallback);
    {
        TFlagHold hold(FDisableEvent);
        move(APt);
        FStockComboBox->setEditText(QString());
    }
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    // In front of the program's windows until it closes, without holding up the caller.
    setWindowModality(Qt::ApplicationModal);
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
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 5, 5);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void TStockSelectForm::closeEvent(QCloseEvent* AEvent) {
    QWidget::closeEvent(AEvent);
    if (!AEvent->isAccepted()) return;
    if (auto* slot = ContextExisting<TStockSelectFormSlot>(); slot && slot->Form == this)
        slot->Form = nullptr;
    CloseStockListForm();
}

bool TStockSelectForm::IsListShowing() const {
    return FStockListForm && FStockListForm->IsShowing();
}

void TStockSelectForm::ShowStockListForm(const std::string& AText) {
    if (IsListShowing()) {
        FStockListForm->Filter(AText);
        return;
    }
    if (!FStockListForm) {
        FStockListForm = new TStockListForm(this);
        FStockListForm->OnStockSelect = [this](const std::shared_ptr<TStockItem>& AStock) {
            SelectStock(AStock);
        };
        FStockListForm->OnMyFormDestroy = [self = QPointer<TStockSelectForm>(this)] {
            if (!self) return;
            self->FStockListForm = nullptr;
            QTimer::singleShot(0, self.data(), [self] {
                if (self) self->close();
            });
        };
        FStockListForm->OnMyFormDeactivating = [this](bool& ACloseForm) {
            ACloseForm = !FStockComboBox->hasFocus();
        };
    }
    const QPoint origin = FStockComboBox->mapToGlobal(QPoint(0, 0));
    FStockListForm->resize(FStockListForm->width(), kListHeight);
    FStockListForm->ShowForm(AText, QPoint(origin.x() - 4, origin.y() + FStockComboBox->height() + 8), false);
    FStockListForm->raise();
}

void TStockSelectForm::CloseStockListForm() {
    if (!FStockListForm) return;
    // Closed by the box: forgotten first, so that its end does not close the box too.
    TStockListForm* list = FStockListForm.data();
    FStockListForm = nullptr;
    list->OnMyFormDestroy = nullptr;
    list->OnStockSelect = nullptr;
    list->close();
}

void TStockSelectForm::StockTextChanged(const QString& AText) {
    if (FDisableEvent) return;
    const std::string text = AText.trimmed().toUpper().toStdString();
    if (AText.trimmed().size() == 6 && StockItems().Exists(text)) {
        CloseStockListForm();
        SelectStock(StockItems().StockItem(text));
    } else {
        ShowStockListForm(AText.trimmed().toStdString());
    }
    FStockComboBox->hidePopup();
}

void TStockSelectForm::SelectStock(const std::shared_ptr<TStockItem>& AStockItem) {
    if (!AStockItem) return;

    const TStockSelectCallback callback = FCallback;
    const TStockSelectEditsMode mode = FEditMode;
    close();
    if (callback) callback(mode, AStockItem);
}

void TStockSelectForm::OKButtonClick() {
    if (IsListShowing()) FStockListForm->SelectAndClose();
}

bool TStockSelectForm::eventFilter(QObject* AWatched, QEvent* AEvent) {
    const bool combo = AWatched == FStockComboBox || AWatched == FStockComboBox->lineEdit();
    if (combo && AEvent->type() == QEvent::FocusOut) {
        FStockComboBox->lineEdit()->end(false);
        return false;
    }
    if (!combo || (AEvent->type() != QEvent::KeyPress && AEvent->type() != QEvent::KeyRelease))
        return QWidget::eventFilter(AWatched, AEvent);
    auto* e = static_cast<QKeyEvent*>(AEvent);
    const bool press = AEvent->type() == QEvent::KeyPress;
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (press && IsListShowing())
                RunLogged("TStockSelectForm.Enter", [this] { FStockListForm->SelectAndClose(); });
            return true;
        case Qt::Key_Up:
            if (press && IsListShowing()) FStockListForm->MoveUp();
            return true;
        case Qt::Key_Down:
            if (press && IsListShowing()) FStockListForm->MoveDown();
            return true;
        case Qt::Key_Escape:
            if (press) {
                if (IsListShowing())
                    CloseStockListForm();
                else
                    close();
            }
            return true;
        default:
            return false;
    }
}

void TStockSelectForm::keyPressEvent(QKeyEvent* AEvent) {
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
    auto& slot = ContextOwned<TStockSelectFormSlot>();
    if (!slot.Form) slot.Form = new TStockSelectForm();
    return slot.Form.data();
}

bool StockSelectFormIsShowing() {
    auto* slot = ContextExisting<TStockSelectFormSlot>();
    return slot && slot->Form && slot->Form->isVisible();
}

void FreeStockSelectForm() {
    if (auto* slot = ContextExisting<TStockSelectFormSlot>()) delete slot->Form.data();
}

}  // namespace varnok
