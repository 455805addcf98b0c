#pragma once
// Picking a sector (업종) of one market for the index chart window: the grid of a market's sectors with
// its type-to-filter (TUpjongListVST), the borderless drop-down the index window shows under its sector
// box while the user types (TUpjongListForm), and the sector search window of each market
// (TSearchUpjongForm, one per market).

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "datastore/DataItems.h"
#include "foundation/CustomItems.h"
#include "foundation/DataTypes.h"
#include "gridkit/VSTBase.h"
#include "uikit/FormHolders.h"

class QCheckBox;
class QPushButton;

namespace varnok {

using TUpjongItemPtr = std::shared_ptr<TCustomItem<TUpjongData>>;
using TUpjongListFormUpjongSelect = std::function<void(const TUpjongItemPtr& AItem)>;
using TUpjongVSTDblClick = std::function<void(const TUpjongItemPtr& AItem)>;

namespace upjongcol {
inline constexpr int Market = 0, Code = 1, Name = 2;
}

// A designed tree of the sector grid. The drop-down shows the name before the code; the search window
// shows the code first and a wider name column.
TVirtualStringTree* NewUpjongListTree(bool ADropDown, QWidget* AParent = nullptr);

class TUpjongListVST : public TVSTBase {
  public:
    explicit TUpjongListVST(TVirtualStringTree* AVST);
    ~TUpjongListVST() override;

    // The sectors of the market (others, and sectors without code or name, never), each code once.
    void LoadData(TMarketType fMarketType);
    // Stores the text (upper-cased) and filters.
    void Filter(const std::string& AFilterText);
    // Shows a row whose code, or else whose upper-cased name, contains the filter; the first row left
    // is focused and selected.
    void Filter();
    // Filters only when the text differs from the stored one.
    void SetFilterText(const std::string& AFilterText);
    const std::string& FilterText() const { return FFilterText; }
    // The sector of the focused row; null when none.
    TUpjongItemPtr GetFocusedUpjong() const;
    // The sector of a row; null for none.
    static TUpjongItemPtr NodeItem(PVirtualNode ANode);
    // The row of a code; null when none.
    PVirtualNode FindNode(const std::string& ACode) const;

    TNotifyEvent OnClick;
    TUpjongVSTDblClick OnDblClick;

    void VSTFreeNode(PVirtualNode ANode) override;
    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) override;
    void VSTHeaderClick(int AColumn, Qt::MouseButton AButton) override;
    void VSTDblClick() override;
    void VSTNodeClick(PVirtualNode ANode, int AColumn) override;

  private:
    std::string FFilterText;
    std::unordered_map<std::string, PVirtualNode> FDic;
};

// The drop-down under the index window's sector box: top-most, never takes the focus, so the user
// keeps typing in the box while the list filters; a click picks a sector and closes it.
class TUpjongListForm : public QWidget {
  public:
    // AOwner: the index window; the drop-down is a window of its own, kept above it.
    explicit TUpjongListForm(QWidget* AOwner);
    ~TUpjongListForm() override;

    // Nothing when showing. Else loads the market, filters by the text and shows at APos (client
    // coordinates of the owner) without activating.
    void ShowForm(TMarketType fMarketType, const std::string& AFilterText, const QPoint& APos,
                  bool AShowFilterUI);
    void Filter(const std::string& AFilterText);
    void MoveUp();
    void MoveDown();
    // Tells the focused sector (null when none), then closes.
    void SelectAndClose();

    TUpjongListVST* ListVST() const { return FUpjongListVST.get(); }
    TVirtualStringTree* Tree() const { return FTree; }
    QWidget* FilterPanel() const { return FFilterPanel; }

    // Told from the destructor (the owner forgets the drop-down).
    std::function<void()> OnMyFormDestroy;
    TUpjongListFormUpjongSelect OnUpjongSelect;

  private:
    QWidget* FFilterPanel = nullptr;
    TVirtualStringTree* FTree = nullptr;
    std::unique_ptr<TUpjongListVST> FUpjongListVST;
};

// The sector search window of one market ("업종검색"). Closing only hides it. The window that asked
// last is the one told: every ShowForm replaces the target, which is held weakly, so a choice made
// after that window went reaches nobody.
class TSearchUpjongForm : public QWidget {
  public:
    TSearchUpjongForm();
    ~TSearchUpjongForm() override;

    // AParentsForm: the window the choice goes to (its closure ASelectEvent) and that this one is
    // centred on.
    void ShowForm(TMarketType AMarketType, TUpjongListFormUpjongSelect ASelectEvent, QWidget* AParentsForm);
    // Makes what the windows use to their end before the first, so that it ends after them.
    static void PrepareContext();
    // Tells the sector to the target, unless the target has gone; then closes unless "화면유지".
    void ChooseUpjong(const TUpjongItemPtr& AItem);
    // "확인": the focused sector, when there is one.
    void Apply();
    void Cancel();

    TMarketType MarketType() const { return FMarketType; }
    TUpjongListVST* ListVST() const { return FUpjongListVST.get(); }
    TVirtualStringTree* Tree() const { return FTree; }
    QCheckBox* KeepFormCheckBox() const { return FKeepFormCheckBox; }
    bool HasTarget() const { return FOnUpjongSelect != nullptr && !FTarget.isNull(); }
    bool ModalOk() const { return FModalOk; }

  private:
    void ReleaseTarget();

    TMarketType FMarketType = TMarketType::mtNone;
    TUpjongListFormUpjongSelect FOnUpjongSelect;
    QPointer<QWidget> FTarget;
    QMetaObject::Connection FTargetGone;
    bool FModalOk = false;
    TVirtualStringTree* FTree = nullptr;
    QCheckBox* FKeepFormCheckBox = nullptr;
    std::unique_ptr<TUpjongListVST> FUpjongListVST;
};

// The search window of each market, made on first use and kept for the run, held by the market's
// ordinal.
TKeyedFormHolder<TSearchUpjongForm>& SearchUpjongForms();
// Shows the market's search window for the target (see TSearchUpjongForm::ShowForm).
TSearchUpjongForm* OpenSearchUpjongForm(TMarketType AMarketType, TUpjongListFormUpjongSelect ASelectEvent,
                                        QWidget* AParentsForm);
// The market's search window; null when none was made.
TSearchUpjongForm* SearchUpjongFormIfAny(TMarketType AMarketType);

}  // namespace varnok
