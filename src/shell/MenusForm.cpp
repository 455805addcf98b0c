/*
 * Builds a menu window whose buttons mirror actions of the main bar. The constructor lays out
 * headed groups of buttons, each tied to the bar's QAction of the same name: changes of the action
 * flow to the button, and a click triggers the action, so the bar decides what happens. The bar
 * must exist before this window is made, because buttons are bound only once, at creation. The
 * window's bounds are loaded in the constructor and saved in the destructor.
 */
#include "shell/MenusForm.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "gridkit/FormSizePos.h"
#include "shell/MainForm.h"
#include "uikit/Fonts.h"
#include "uikit/FormHolders.h"
#include "uikit/FormRegistry.h"

namespace varnok {

namespace {

constexpr const char* kExpertGroup = "전문가 메뉴";

// Caption, enabled state and visibility of the action on the button.
void SyncButton(QToolButton* AButton, const QAction* AAction) {
    AButton->setText(AAction->text());
    AButton->setEnabled(AAction->isEnabled());
    AButton->setVisible(AAction->isVisible());
}

}  // namespace

TMenusForm::TMenusForm(QWidget* AParent) : TShellForm(AParent) {
    InstallFontSubstitutions();
    setObjectName(QString::fromUtf8(kFormName));
    setWindowTitle(QStringLiteral("종합메뉴"));
    QFont font(QStringLiteral("맑은 고딕"));
    font.setPixelSize(12);
    setFont(font);
    auto* root = new QVBoxLayout(this);
    // Ties the window to its layout's size hint, so the user cannot resize it and it shrinks when
    // a group is hidden.
    root->setSizeConstraint(QLayout::SetFixedSize);
    AddGroup(QStringLiteral("증시전광판"), {"acShowTreeMapChartA", "acShowTreeMapChartB"});
    AddGroup(QStringLiteral("트레이딩"),
             {"acShowTorvForm", "acShowSimplorOrder", "acShowBrokerConnect", nullptr});
    AddGroup(QStringLiteral("종목포착"), {"acShowTotalPickups", "acShowSPLogicForm", "acShowVPLogicForm",
                                          "acShowPerfGoldLogicForm", "acShowStockScore", nullptr});
    AddGroup(QStringLiteral("시장분석 리스트"),
             {"acMCBriefing", "acShowStockTheme2", "acShowStockTheme3", "acShowCRRank", "acShowHPriceForm",
              "acShowRealtimeVI", "acShowStockTheme4", "acShowSearchStock"});
    AddGroup(QStringLiteral("지수분석 리스트"), {"acIndexChartKospi", "acIndexChartKosdaq", "acIndexMChart",
                                                 "acShowTopMarketCapForm", "acShowWatchStocksForm", nullptr});
    AddGroup(QString::fromUtf8(kExpertGroup), {"acShowStockComp", "acXPBriefing"});
    if (QToolButton* myPage = AddActionButton(this, "acMyPage")) root->addWidget(myPage);
    TFormSizePos::LoadFormSizePos(this, kFormName, &MySettings().FormsJO(), true, false);
    RegisterForm(this);
}

TMenusForm::~TMenusForm() {
    // Into the file too: the bar writes the file before the windows it closes with it go.
    RunLogged("TMenusForm.Destroy", [this] {
        // Updates the settings in memory first; SaveToFile after it writes them out, so the
        // reverse order would leave the old bounds in the file.
        TFormSizePos::SaveFormSizePos(this, kFormName, &MySettings().FormsJO());
        MySettings().SaveToFile();
    });
}

// Needs the form's QVBoxLayout to be in place already, since the cast of layout() below is
// unchecked. The heading doubles as the object name by which Group() finds the group, so two
// groups must not share one.
QWidget* TMenusForm::AddGroup(const QString& AHeading, const std::vector<const char*>& AActions) {
    auto* group = new QWidget(this);
    group->setObjectName(AHeading);
    auto* box = new QVBoxLayout(group);
    box->setContentsMargins(0, 0, 0, 4);
    auto* heading = new QLabel(AHeading, group);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    box->addWidget(heading);
    auto* grid = new QGridLayout();
    box->addLayout(grid);
    for (size_t i = 0; i < AActions.size(); ++i) {
        // A null entry still uses up its index and leaves its cell empty. In a list of six with
        // null last, entry 4 lands in row 2, column 0, and the null keeps row 2, column 1 blank.
        if (!AActions[i]) continue;
        if (QToolButton* button = AddActionButton(group, AActions[i]))
            grid->addWidget(button, static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(group);
    FGroups.push_back(group);
    return group;
}

QToolButton* TMenusForm::AddActionButton(QWidget* AParent, const char* AActionName) {
    auto* button = new QToolButton(AParent);
    button->setObjectName(QString::fromUtf8(AActionName));
    button->setFixedSize(150, 30);
    button->setFocusPolicy(Qt::NoFocus);
    TMainForm* bar = MainForm();
    QAction* action = bar ? bar->Action(QString::fromUtf8(AActionName)) : nullptr;
    // Without the bar or the action, the button shows the raw action name and stays disabled;
    // nothing is connected, so an action added later does not revive it.
    if (!action) {
        button->setText(QString::fromUtf8(AActionName));
        button->setEnabled(false);
        return button;
    }
    SyncButton(button, action);
    // With the button as context, Qt drops the connection when the button is destroyed, so the
    // lambda cannot run on a dead pointer.
    connect(action, &QAction::changed, button, [button, action] { SyncButton(button, action); });
    connect(button, &QToolButton::clicked, action, &QAction::trigger);
    return button;
}

QToolButton* TMenusForm::ActionButton(const QString& AActionName) const {
    // The search is recursive, so it reaches buttons inside the groups, hidden ones too; null when
    // no button has the name.
    return findChild<QToolButton*>(AActionName);
}

QWidget* TMenusForm::Group(const QString& AHeading) const {
    for (QWidget* group : FGroups)
        if (group->objectName() == AHeading) return group;
    return nullptr;
}

void TMenusForm::showEvent(QShowEvent* AEvent) {
    // Runs at every show, so the group is hidden again even if something made it visible in
    // between.
    if (QWidget* experts = Group(QString::fromUtf8(kExpertGroup))) experts->setVisible(false);
    QWidget::showEvent(AEvent);
}

TMenusForm* MenusForm() {
    return OneForm<TMenusForm>();
}

TMenusForm* MenusFormIfAny() {
    return OneFormIfAny<TMenusForm>();
}

}  // namespace varnok
