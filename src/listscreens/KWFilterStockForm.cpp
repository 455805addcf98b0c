/*
 * Ties one grid of search hits to a window with an alarm switch. ShowForm gives the partner and
 * formula to both the form and its grid, loads the rows, then takes the switch and the window
 * bounds stored for that pair. From then on the grid follows the hit list through its own feed,
 * while the form's separate subscription serves the sound: ItemChange compares each added hit with
 * the same pair and asks the settings whether to play.
 */
#include "listscreens/KWFilterStockForm.h"

#include <QHBoxLayout>
#include <QTimer>

#include "datastore/StockItems.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProcessContext.h"

namespace varnok {

namespace {
constexpr const char* kTestStockCode = "005930";
}

TKWFilterStockForm::TKWFilterStockForm(QWidget* AParent)
    : TListScreenForm(
          TListScreenValues{
              .FormName = "KWFilterStockForm",
              .GeometryKey = "",
              .Caption = "종목검색",
              .ClientSize = QSize(842, 348),
              .MaxWidth = QWIDGETSIZE_MAX,
              .CountIntervalMs = 1000,
              .IntervalMax = 1800,
              .ShowCount = false,
          },
          AParent) {
    // While this is set, SoundAlarmExecute returns at once, so check states set during
    // construction are not saved under a formula that has not been chosen yet.
    FDisableEvent = true;
    TVirtualStringTree* tree = NewKWFilterStockTree(this);
    tree->setObjectName("VST");
    ContentLayout()->addWidget(tree);
    FVST = std::make_unique<TKWFilterStockVST>(tree);
    FVST->OnClick = [this](const std::shared_ptr<TStockItem>& AStockItem, bool AIsManual) {
        if (AStockItem) RowChosen(AStockItem, AIsManual);
    };

    FSoundAlarmAction = AddAction("acSoundAlarm", "알림음", QKeySequence(), [this] { SoundAlarmExecute(); });
    FSoundAlarmAction->setCheckable(true);
    FSoundAlarmAction->setChecked(true);
    FSoundAlarmCheck = new QCheckBox(QStringLiteral("알림음"), TopPanel());
    FSoundAlarmCheck->setObjectName("SoundAlarmCheck");
    FSoundAlarmCheck->setChecked(true);
    if (auto* top = qobject_cast<QHBoxLayout*>(TopPanel()->layout())) top->addWidget(FSoundAlarmCheck);
    // Both start checked and flip together: a click on the box triggers the action, and a change
    // of the action sets the box. There is no loop, because setChecked emits toggled but not
    // clicked.
    QObject::connect(FSoundAlarmCheck, &QCheckBox::clicked, FSoundAlarmAction, &QAction::trigger);
    QObject::connect(FSoundAlarmAction, &QAction::toggled, FSoundAlarmCheck, &QCheckBox::setChecked);
    AddAction("acAlarmTest", "알림 테스트", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F3),
              [this] { AlarmTestExecute(); });
    AddAction("acAlarmTest2", "알림 테스트", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F4),
              [this] { AlarmTest2Execute(); });

    FItemChangeSub = SubscribeItemChange(
        KWFilterStockItems().DataId(), [this](const void*, const TMsgCustomItemChange& AMsg) {
            RunLogged("TKWFilterStockForm.ItemChange", [&] { ItemChange(AMsg); });
        });
    FinishCreate();
    FDisableEvent = false;
}

TKWFilterStockForm::~TKWFilterStockForm() {
    // Messages stop before the members they rely on go. The grid object is released here too,
    // ahead of the tree, which is a child widget and lives until the base destructor.
    FItemChangeSub.Reset();
    if (!Values().GeometryKey.empty()) SaveBounds();
    FVST.reset();
}

void TKWFilterStockForm::ShowForm(const std::string& AExpId, int AKWFilterId,
                                  const std::string& AKWFilterName, bool AIsAdminMode) {
    if (isVisible()) {
        TListScreenForm::ShowForm();
        return;
    }
    FExpId = AExpId;
    FKWFilterId = AKWFilterId;
    FKWFilterName = AKWFilterName;
    FIsAdminMode = AIsAdminMode;
    // The grid needs its partner, formula and mode before LoadData, because Shows tests every hit
    // against them.
    FVST->SetExpId(AExpId);
    FVST->SetKWFilterId(AKWFilterId);
    FVST->SetKWFilterName(AKWFilterName);
    FVST->SetIsAdminMode(AIsAdminMode);
    FVST->LoadData();
    setWindowTitle(QString::fromStdString(AKWFilterName));
    // Partner "p1" with formula 7 gives "KWFilterStockForm_p1_7", used as object name and as
    // geometry key, so each formula has its own stored bounds.
    const std::string name = "KWFilterStockForm_" + AExpId + "_" + std::to_string(AKWFilterId);
    setObjectName(QString::fromStdString(name));
    // Taking over the stored switch must not count as a user's change, which would write the
    // settings file again.
    FDisableEvent = true;
    FSoundAlarmAction->setChecked(MySettings().GetKWFilterStockAlarmEnabled(AExpId, AKWFilterId));
    FDisableEvent = false;
    SetGeometryKey(name);
    LoadBounds();
    TListScreenForm::ShowForm();
}

void TKWFilterStockForm::ShowFormAsAdminMode() {
    ShowForm("", 0, kKWFilterAdminCaption, true);
}

// The form is the timer's context, so the call is dropped if the window is destroyed within the
// 100 ms.
void TKWFilterStockForm::showEvent(QShowEvent* AEvent) {
    TListScreenForm::showEvent(AEvent);
    // The grid takes the keyboard once the window has settled; a grid that cannot is left alone.
    QTimer::singleShot(100, this, [this] {
        RunLogged("TKWFilterStockForm.FocusGrid", [this] {
            TVirtualStringTree* tree = FVST ? FVST->VST() : nullptr;
            if (tree && tree->isVisible() && tree->isEnabled()) tree->setFocus();
        });
    });
}

void TKWFilterStockForm::SoundAlarmExecute() {
    if (FDisableEvent) return;
    MySettings().SetWFilterStockAlarmEnabled(FExpId, FKWFilterId, FSoundAlarmAction->isChecked());
    MySettings().SaveToFile();
}

void TKWFilterStockForm::AlarmTestExecute() {
    MySettings().PlaySoundKWFilterStockSoundAlarm();
}

// The hit takes the ordinary way through the list, so grid and alarm react as to a real one. Its
// key holds no time, so the next press finds the same hit and removes it.
void TKWFilterStockForm::AlarmTest2Execute() {
    const std::shared_ptr<TStockItem> stock = StockItems().StockItem(kTestStockCode);
    if (!stock) {
        MyDebug().DebugOutput("TKWFilterStockForm.AlarmTest2|no stock|%s", {std::string(kTestStockCode)},
                              true);
        return;
    }
    TKWFilterStockData data;
    data.StockCode = kTestStockCode;
    data.SignalTime = Now();
    data.SignalPrice = static_cast<int32_t>(stock->StockData().SP);
    TKWFilterStockItems& items = KWFilterStockItems();
    if (items.Exists(data.Key()))
        items.Remove(data.Key());
    else
        items.AddOrUpdate(data);
}

// Updates and removals stay silent. The switch is read from the settings for each hit, not from
// the action's check state.
void TKWFilterStockForm::ItemChange(const TMsgCustomItemChange& AMsg) {
    if (AMsg.ChangeType != icAdd) return;
    const auto item = AMsg.Item<TKWFilterStockData>();
    if (!item) return;
    const TKWFilterStockData& data = item->Data();
    if (data.ExpId != FExpId || data.FilterId != FKWFilterId) return;
    if (!MySettings().GetKWFilterStockAlarmEnabled(FExpId, FKWFilterId)) return;
    MySettings().PlaySoundKWFilterStockSoundAlarm();
}

// The calls matter for their side effect alone: each accessor makes its object on first use, and
// what is made before the form holders outlives them.
void TKWFilterStockForm::PrepareContext() {
    TMessageManager::DefaultManager();
    MySettings();
    StockItems();
    KWFilterStockItems();
}

TKWFilterStockFormCore& KWFilterStockFormCore() {
    return KeyedForms<TKWFilterStockForm>();
}

TKWFilterStockForm* ShowKWFilterStockAdminForm() {
    TKWFilterStockForm* form = OneForm<TKWFilterStockForm>();
    form->ShowFormAsAdminMode();
    return form;
}

TKWFilterStockForm* KWFilterStockAdminForm() {
    return OneFormIfAny<TKWFilterStockForm>();
}

}  // namespace varnok
