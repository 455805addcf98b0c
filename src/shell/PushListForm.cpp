/*
 * Lists the received notices in a tree and refreshes them through the event bus. Showing the
 * window, or a TMsgPush, posts a TRecvPushListReq; when a TRecvPushListResp comes, LoadList
 * rebuilds the rows from the list the screen session keeps, not from the event. A click goes from
 * the tree through OnItemClick to ItemClick, which hands title and text to the notice window. The
 * handlers capture the window, so their subscriptions must end before it does.
 */
#include "shell/PushListForm.h"

#include <QVBoxLayout>

#include "foundation/Events.h"
#include "foundation/MyDebug.h"
#include "foundation/MySettings.h"
#include "foundation/ProtocolMessages.h"
#include "gridkit/ColorHeader.h"
#include "gridkit/FormSizePos.h"
#include "sessions/ConnectionStatus.h"
#include "sessions/JOProtocols.h"
#include "sessions/ScreenSession.h"
#include "shell/PushNoticeForm.h"
#include "uikit/FormHolders.h"
#include "uikit/FormRegistry.h"

namespace varnok {

namespace {

// Goes through QString, so Unicode spaces are cut from both ends as well as ASCII ones.
std::string Trimmed(const std::string& AText) {
    return QString::fromStdString(AText).trimmed().toStdString();
}

}  // namespace

// ---- TPushListVST --------------------------------------------------------------------------------------

TVirtualStringTree* NewPushListTree(QWidget* AParent) {
    // The column order is the order of the strings in TPushListRow. The hidden third column keeps
    // index 2, and the text it stands for still reaches the click handler.
    auto* tree =
        new TVirtualStringTree({{QStringLiteral("제목"), 400, Qt::AlignLeft | Qt::AlignVCenter},
                                {QStringLiteral("시간"), 150, Qt::AlignCenter},
                                {QStringLiteral("내용"), 100, Qt::AlignLeft | Qt::AlignVCenter, false}},
                               AParent);
    tree->SetDefaultNodeHeight(35);
    return tree;
}

TPushListVST::TPushListVST(TVirtualStringTree* AVST)
    : TVSTBase(UseColorHeader(AVST, kPushListHeaderColor, clWhite, false)) {}

void TPushListVST::AddRow(TPushListRow ARow) {
    // The node data must be a TPushListRow, as Row() reads it back as that type.
    AddChild(std::make_shared<TPushListRow>(std::move(ARow)));
}

void TPushListVST::VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText, std::string&) {
    const TPushListRow* row = Row(ANode);
    // A missing row or a column outside 0 to 2 gives an empty cell. The test for a negative column
    // comes before the cast, which would turn -1 into a huge index.
    ACellText = row && AColumn >= 0 && AColumn < 3 ? (*row)[static_cast<size_t>(AColumn)] : std::string();
}

void TPushListVST::VSTNodeClick(PVirtualNode ANode, int) {
    const TPushListRow* row = Row(ANode);
    if (row && OnItemClick) OnItemClick((*row)[0], (*row)[1], (*row)[2]);
}

// ---- TPushListForm -------------------------------------------------------------------------------------

TPushListForm::TPushListForm(QWidget* AParent) : QWidget(AParent, Qt::Window) {
    setObjectName(QString::fromUtf8(kFormName));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("알림내역"));
    resize(580, 500);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FTree = NewPushListTree(this);
    layout->addWidget(FTree, 1);
    // Comes after the resize, so that saved bounds win over 580 by 500.
    TFormSizePos::LoadFormSizePos(this, kFormName, &MySettings().FormsJO(), false, false);

    FVST = std::make_unique<TPushListVST>(FTree);
    FVST->OnItemClick = [this](const std::string& ATitle, const std::string& ATime,
                               const std::string& AText) { ItemClick(ATitle, ATime, AText); };
    FStatusBar = new QStatusBar(this);
    FStatusBar->setSizeGripEnabled(false);
    FStatusLabel = new QLabel(FStatusBar);
    FStatusBar->addWidget(FStatusLabel, 1);
    layout->addWidget(FStatusBar);
    // Needs the label made above, and fills it without waiting for a connection message.
    ShowConnected();

    // Subscribed after FVST is made, because LoadList uses it without a null check.
    FRespSubscription = EventBusEx().Subscribe<TEventBusEx<TRecvPushListResp>, TPushListForm>(
        this, [this](const TEventBusEx<TRecvPushListResp>&) {
            RunLogged("TPushListForm.OnRecvPushListResp", [this] { LoadList(); });
        });
    // As every list window: the connection face says which link the text reflects.
    FSubscriptions.push_back(Subscribe<TMsgWebSocketConnected>(
        [this](const void*, const TMsgWebSocketConnected&) { ShowConnected(); }));
    // A push adds no row itself: the whole list is asked for again, and the rows change when the
    // response comes.
    FSubscriptions.push_back(Subscribe<TMsgPush>([this](const void*, const TMsgPush&) {
        RunLogged("TPushListForm.OnPush", [this] { RequestList(); });
    }));
    RegisterForm(this);
}

TPushListForm::~TPushListForm() {
    // Dropped first, so that no message or response can reach a window that is partly torn down.
    FSubscriptions.clear();
    FRespSubscription.Reset();
    RunLogged("TPushListForm.Destroy", [this] {
        TFormSizePos::SaveFormSizePos(this, kFormName, &MySettings().FormsJO());
        MySettings().SaveToFile();
    });
    // The adapter goes while its tree still exists; the tree is a child widget and is deleted
    // later, by the QWidget destructor.
    FVST.reset();
}

void TPushListForm::ShowConnected() {
    FStatusLabel->setText(QString::fromStdString(ConnectionStatus().StatusText()));
}

void TPushListForm::ShowForm() {
    if (!isVisible()) show();
    // A minimized window still counts as visible, so show() alone would not bring it back.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    RequestList();
}

void TPushListForm::RequestList() {
    // The list of the user logged in now: the saved login id may be another user's, or none.
    TRecvPushListReq req;
    req.UserId = Trimmed(ScreenSession().UserId());
    EventBusEx().Post(this, req);
}

void TPushListForm::LoadList() {
    // The shared pointer keeps this list alive while it is read, even if the session takes a new
    // one meanwhile.
    const std::shared_ptr<const TJson> kept = ScreenSession().PushList();
    const TVSTUpdateScope update(*FVST);
    // Clearing comes before the checks, so a missing list, or one without a "+" array, leaves the
    // tree empty rather than showing old rows.
    FVST->Clear();
    if (kept && kept->is_object()) {
        const auto it = kept->find("+");
        if (it != kept->end() && it->is_array()) {
            const auto text = [](const TJson& AJO, const char* AKey) {
                // A value that is absent or not a string gives an empty text, since get would
                // throw on a number. An entry with "pti" as "A", "pt" as 5 and no "ptx" becomes
                // the row "A", "", "", and a click on it opens nothing.
                const auto v = AJO.find(AKey);
                return v != AJO.end() && v->is_string() ? v->get<std::string>() : std::string();
            };
            for (const TJson& entry : *it) {
                if (!entry.is_object()) continue;
                FVST->AddRow({text(entry, "pti"), text(entry, "pt"), text(entry, "ptx")});
            }
        }
    }
}

void TPushListForm::ItemClick(const std::string& ATitle, const std::string& ATime, const std::string& AText) {
    // The time is tested but not passed on; one made of spaces counts as none.
    if (Trimmed(ATime).empty()) return;
    PushNoticeForm()->ShowForm(Trimmed(ATitle), Trimmed(AText));
}

TPushListForm* PushListForm() {
    return OneForm<TPushListForm>();
}

TPushListForm* PushListFormIfAny() {
    return OneFormIfAny<TPushListForm>();
}

}  // namespace varnok
