#pragma once
// The push list window ("알림내역"): the user's received notices as the account server keeps them,
// newest as the server orders them. It asks for the list when shown and whenever a push arrives while
// it exists; a row with a time opens the notice in the notice window.

#include <QLabel>
#include <QStatusBar>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/EventBus.h"
#include "foundation/MessageManager.h"
#include "gridkit/VSTBase.h"

namespace varnok {

// The dark header of the list, with white captions.
inline constexpr TColor kPushListHeaderColor = 0x0038383B;

// A row: title, time, text.
using TPushListRow = std::array<std::string, 3>;

class TPushListVST final : public TVSTBase {
  public:
    using TItemClick =
        std::function<void(const std::string& ATitle, const std::string& ATime, const std::string& AText)>;

    explicit TPushListVST(TVirtualStringTree* AVST);

    void AddRow(TPushListRow ARow);
    static const TPushListRow* Row(PVirtualNode ANode) { return NodeData<TPushListRow>(ANode); }
    // Rows stay in the server's order.
    void CheckSortVST() {}

    // A click on a row: its title, time and text.
    TItemClick OnItemClick;

    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTNodeClick(PVirtualNode ANode, int AColumn) override;
    void VSTHeaderClick(int, Qt::MouseButton) override {}
};

// The designed grid: "제목" 400, "시간" 150 centred, "내용" hidden; rows 35 high.
TVirtualStringTree* NewPushListTree(QWidget* AParent = nullptr);

class TPushListForm final : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kFormName = "PushListForm";

    explicit TPushListForm(QWidget* AParent = nullptr);
    ~TPushListForm() override;

    // Shows the window (or brings it to the front), then asks for the list.
    void ShowForm();
    // Asks the account server for the logged-in user's received pushes.
    void RequestList();
    // Rebuilds the rows from the kept list.
    void LoadList();
    // Opens the notice of a row with a time.
    void ItemClick(const std::string& ATitle, const std::string& ATime, const std::string& AText);

    TPushListVST& Grid() const { return *FVST; }
    TVirtualStringTree* Tree() const { return FTree; }
    QString StatusText() const { return FStatusLabel->text(); }

  private:
    void ShowConnected();

    TVirtualStringTree* FTree = nullptr;
    std::unique_ptr<TPushListVST> FVST;
    QStatusBar* FStatusBar = nullptr;
    QLabel* FStatusLabel = nullptr;
    std::vector<TMessageSubscription> FSubscriptions;
    TEventSubscription FRespSubscription;
};

// The list window, made on first use (without owner); null after it closed until the next use.
TPushListForm* PushListForm();
TPushListForm* PushListFormIfAny();

}  // namespace varnok
