#pragma once
// "관심종목": the user's watch list (group 5100) in a watch grid. The window edits the list only by the
// account server's watch-list commands (insert a stock or a blank row, replace, remove, move, highlight,
// buy price); the server's answers change the local group, and the group's messages the grid. Opening
// the window clears the local group and asks the server for it again; while the account server's link
// is down the request waits for it and the rows shown stay. An edit is never lost without a word: with
// the link down it is not sent and a box says that it was not made (a dialog's typed text comes back
// in the dialog). The status bar shows the account server's link, the one the list lives on.

#include <QMenu>
#include <QToolButton>
#include <memory>
#include <string>

#include "gridkit/ListScreenForm.h"
#include "trading/WatchStockVST.h"

namespace varnok {

enum class TServerRequestState;

class TWatchStocksForm : public TListScreenForm {
    Q_OBJECT
  public:
    static constexpr int kDataId = 5100;
    static inline const std::string kFullMessage = "최대 관심종목 갯수를 초과하였습니다. ";
    static inline const std::string kSelectMessage = "변경할 종목/빈줄을 선택하십시오.";

    explicit TWatchStocksForm(QWidget* AParent = nullptr);
    ~TWatchStocksForm() override;

    TWatchStockVST* VST() const { return FVST.get(); }
    TVirtualStringTree* Tree() const { return FTree; }
    QMenu* PopupMenu() const { return FPopupMenu; }
    QMenu* InsertMenu() const { return FInsertMenu; }
    int DataId() const { return FDataId; }
    TWatchStockItems* WatchStockItems() const { return FVST ? FVST->WatchStockItems() : nullptr; }

    // --- the commands
    void InsertStock();
    void InsertBlank();
    void ReplaceStock();
    void RemoveStock();
    void MoveUpStock();
    void MoveDownStock();
    void ToggleHighlighted();
    void InputAvgPrice();
    // Clears the local group (no messages) and asks the server for it.
    void RequestItems();
    void UpdateActionStates();
    // Where the stock picker opens (screen coordinates): centred over the grid.
    QPoint PickerPoint(int APickerWidth, int APickerHeight) const;

    void TopPanelClick() override;

  protected:
    std::vector<TStockListVST*> Grids() const override;
    TStockListVST* ActiveGrid() const override;
    // The stocks of the group (blank rows not counted).
    int ActiveItemCount() const override;
    void IterateDumpItems(
        const std::function<void(const std::string&, const std::string&)>& AProc) const override;
    void ToggleFilteredNodesAction() override;
    void showEvent(QShowEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

  private:
    // The focused row's entry; null for none.
    TWatchStockItemPtr FocusedEntry() const;
    // Where an insert goes: after the focused entry, else at the end.
    int32_t InsertIndex() const;
    bool CheckCanInsert();
    void ShowMessage(const std::string& AMsg);
    // Before an edit: with the account server's link down says that the edit cannot be made and
    // gives false.
    bool CheckCanEdit();
    // After an edit was asked for: says so when it was not sent; gives whether it went.
    bool EditSent(TServerRequestState AState);
    // The dialogs of the edits, opened with a text or price (the one typed before, when not sent).
    void InsertBlankText(const std::string& AText);
    void ReplaceBlankText(int32_t AIdx, const std::string& AText);
    void InputAvgPriceOf(const TWatchStockData& AData);

    int FDataId = kDataId;
    TVirtualStringTree* FTree = nullptr;
    std::unique_ptr<TWatchStockVST> FVST;
    QMenu* FPopupMenu = nullptr;
    QMenu* FInsertMenu = nullptr;
    QToolButton* FInsertButton = nullptr;
    QPoint FLastPopupPt;
    TMessageSubscription FAfterMoveSub;
};

// The one watch-list window, made on first use.
TWatchStocksForm* GetWatchStocksForm();

class TFormCatalogue;
// The watch-list window's row of the window catalogue ("acShowWatchStocksForm", Ctrl+F2, saved as
// "WatchStocksForm").
void AddWatchListRows(TFormCatalogue& ACatalogue);

}  // namespace varnok
