#pragma once
// "종합포착": the stocks that the server's signal families caught, with a mark per family and the
// stock's score.

#include <memory>

#include "gridkit/ListScreenForm.h"
#include "listscreens/TotalPickupsVST.h"

namespace varnok {

class TTotalPickupsForm : public TListScreenForm {
    Q_OBJECT
  public:
    explicit TTotalPickupsForm(QWidget* AParent = nullptr);
    ~TTotalPickupsForm() override;

    TTotalPickUpVST* TotalPickUpVST() const { return FVST.get(); }
    TVirtualStringTree* Tree() const { return FTree; }
    // Nothing on this screen.
    void SaveDebug() override {}

    static void PrepareContext();

  protected:
    std::vector<TStockListVST*> Grids() const override { return {FVST.get()}; }
    TStockListVST* ActiveGrid() const override { return FVST.get(); }
    int ActiveItemCount() const override;
    void IterateDumpItems(const std::function<void(const std::string&, const std::string&)>&) const override {
    }
    void TestAction() override { FeedTestTick(); }

  private:
    TVirtualStringTree* FTree = nullptr;
    std::unique_ptr<TTotalPickUpVST> FVST;
};

// The one "종합포착" window, created on first use (freed when closed; a closing window is never given).
// The main bar opens it with TotalPickupsForm()->ShowForm().
TTotalPickupsForm* TotalPickupsForm();
// The window when it exists and is not closing, without creating one.
TTotalPickupsForm* TotalPickupsFormIfAny();

}  // namespace varnok
