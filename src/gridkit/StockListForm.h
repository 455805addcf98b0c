#pragma once
// The stock picker: a borderless popup list under a stock box that narrows as the user types. The host
// forwards the typed text, the up and down keys and Enter; choosing a row reports the stock to the host
// and closes the popup. The popup never takes the keyboard: the host's box keeps it.

#include <QEvent>
#include <QLineEdit>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "datastore/StockItem.h"
#include "foundation/MessageManager.h"
#include "gridkit/VSTBase.h"

namespace varnok {

class TListFeed;

// The picker's own grid controller (its rows are the normal stocks of the master, nothing else).
namespace stockpicker {

struct TPickerRow {
    std::shared_ptr<TStockItem> StockItem;
    std::string StockCode;
    std::string UpperName;  // the name upper-cased once, for the filter
};

class TStockPickerVST : public TVSTBase {
  public:
    using TNotifyEvent = std::function<void()>;

    explicit TStockPickerVST(TVirtualStringTree* AVST);
    ~TStockPickerVST() override;

    // Every stock of the master that has a name and a base price and is no preferred share, ETP, ETF
    // or stock with the IC flag; one row per code.
    void LoadData();
    // Stores the text upper-cased and filters; then the first shown row is focused and selected.
    void Filter(const std::string& AFilterText);
    void Filter();
    const std::string& FilterText() const { return FFilterText; }
    void SetFilterText(const std::string& AValue);
    // The stock of the focused row; null when none.
    std::shared_ptr<TStockItem> FocusedStock() const;
    static TPickerRow* Row(PVirtualNode ANode) { return NodeData<TPickerRow>(ANode); }
    PVirtualNode NodeOfCode(const std::string& AStockCode) const;
    int VisibleCount() const { return GetVisibleChildCount(nullptr); }

    TNotifyEvent OnClick;

    // --- handlers
    void VSTFreeNode(PVirtualNode ANode) override;
    void VSTHeaderClick(int AColumn, Qt::MouseButton AButton) override;
    void VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) override;
    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn, const TRect& ACellRect,
                            TRect& AContentRect) override;
    void VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                      TVSTTextType ATextType) override;
    void VSTNodeClick(PVirtualNode ANode, int AColumn) override;
    void VSTClick() override {}

    // The upper-casing of names and filter texts (the user's locale).
    static std::string UpperText(const std::string& AText);
    static bool IsListed(const TStockItem& AStockItem);

  private:
    void AddRow(const std::shared_ptr<TStockItem>& AStockItem);
    void RemoveRow(const std::string& AStockCode);

    std::string FFilterText;
    std::unordered_map<std::string, PVirtualNode> FDic;
    // Held by pointer: the shell's headers include this one beside the broker's, which the feed's list
    // declarations clash with.
    std::unique_ptr<TListFeed> FStocks;
};

// The designed grid: "종목명" 144, "종목코드" 64, "등락률" 64, sorted by name.
TVirtualStringTree* NewStockPickerTree(QWidget* AParent = nullptr);

}  // namespace stockpicker

// The window message that closes the popup, as a custom event.
inline constexpr int kStockListFormCloseMessage = 0x8001;
inline const QEvent::Type kStockListFormCloseEvent = static_cast<QEvent::Type>(QEvent::User + 0x8001);

class TStockListForm : public QWidget {
    Q_OBJECT
  public:
    using TStockListFormStockSelect = std::function<void(const std::shared_ptr<TStockItem>& AStock)>;
    using TStockListFormDeactivating = std::function<void(bool& ACloseForm)>;
    using TNotifyEvent = std::function<void()>;

    explicit TStockListForm(QWidget* AParent = nullptr);
    ~TStockListForm() override;

    // Nothing while showing; otherwise filter, place the top-left corner at APos (screen
    // coordinates), show or hide the filter panel and show without taking the keyboard.
    void ShowForm(const std::string& AFilterText, const QPoint& APos, bool AShowFilterUI);
    bool IsShowing() const { return FIsShowing; }
    // While showing: filter the list.
    void Filter(const std::string& AFilterText);
    void MoveUp();
    void MoveDown();
    // Reports the focused stock (null when none) and closes.
    void SelectAndClose();
    // Closes when the mouse cursor is outside the popup.
    void CheckFormClose();

    stockpicker::TStockPickerVST* StockListVST() const { return FStockListVST.get(); }
    TVirtualStringTree* Tree() const { return FTree; }
    QWidget* FilterPanel() const { return FFilterPanel; }

    TStockListFormStockSelect OnStockSelect;
    TNotifyEvent OnMyFormDestroy;
    TStockListFormDeactivating OnMyFormDeactivating;  // never called

  protected:
    bool event(QEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;

  private:
    TVirtualStringTree* FTree = nullptr;
    QWidget* FFilterPanel = nullptr;
    QLineEdit* FFilterEdit = nullptr;
    std::unique_ptr<stockpicker::TStockPickerVST> FStockListVST;
    bool FIsShowing = false;
    QPointer<QWidget> FHostWindow;  // the window active when the popup was shown
};

}  // namespace varnok
