#pragma once
// "종목선택": a small borderless box, always on top, with one stock box in which the user types a code
// or part of a name; the stock picker popup under it offers the matching stocks. A known six-digit code
// picks at once; otherwise the user chooses from the list. Picking calls the caller's callback with
// the edit mode it was given and closes the box. One box in the process, made on first use.

#include <QComboBox>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "datastore/StockItem.h"
#include "gridkit/StockCodeBox.h"
#include "gridkit/StockListForm.h"

namespace varnok {

enum class TStockSelectEditsMode { smNone, smInsert, smUpdate };
inline constexpr TStockSelectEditsMode smNone = TStockSelectEditsMode::smNone;
inline constexpr TStockSelectEditsMode smInsert = TStockSelectEditsMode::smInsert;
inline constexpr TStockSelectEditsMode smUpdate = TStockSelectEditsMode::smUpdate;

class TStockSelectForm : public QWidget {
    Q_OBJECT
  public:
    using TStockSelectCallback =
        std::function<void(TStockSelectEditsMode AEditMode, const std::shared_ptr<TStockItem>& AStockItem)>;

    static constexpr int kListHeight = 320;

    explicit TStockSelectForm(QWidget* AParent = nullptr);
    ~TStockSelectForm() override;

    // Keeps the mode, the point (screen coordinates), the code and the callback, moves the box there and
    // shows it (in front of the program's windows), or brings it to the front when it shows already.
    void ShowForm(TStockSelectEditsMode AEditMode, const QPoint& APt, const std::string& AStockCode,
                  TStockSelectCallback ACallback);
    // The box with its list under it, for the caller to centre the pair.
    int FormHeight() const { return height() + kListHeight; }

    TStockCodeBox* StockComboBox() const { return FStockComboBox; }
    QToolButton* OKButton() const { return FOKButton; }
    QToolButton* CloseButton() const { return FCloseButton; }
    // The list popup while it exists.
    TStockListForm* StockListForm() const;
    bool IsListShowing() const;
    TStockSelectEditsMode EditMode() const { return FEditMode; }
    const std::string& StockCodeOrg() const { return FStockCodeOrg; }
    QPoint PtOrg() const { return FPtOrg; }

    // --- handlers
    // Opens the list with the text as its filter, or only filters it when it shows.
    void ShowStockListForm(const std::string& AText);
    void CloseStockListForm();
    void SelectStock(const std::shared_ptr<TStockItem>& AStockItem);
    void OKButtonClick();

  protected:
    void keyPressEvent(QKeyEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    // A closed box is freed: the accessor makes a new one from then on.
    void closeEvent(QCloseEvent* AEvent) override;

  private:
    std::string FStockCodeOrg;
    QPoint FPtOrg;
    TStockSelectCallback FCallback;
    bool FDisableEvent = false;
    TStockSelectEditsMode FEditMode = smNone;
    TStockCodeBox* FStockComboBox = nullptr;
    QToolButton* FOKButton = nullptr;
    QToolButton* FCloseButton = nullptr;
};

// The process-wide box, made on first use.
TStockSelectForm* StockSelectForm();
// Whether the box exists and shows.
bool StockSelectFormIsShowing();
// Frees the box.
void FreeStockSelectForm();

}  // namespace varnok
