#pragma once
// "시가총액 상위": the server's top market capitalisations on three tabs, all markets (160), KOSPI
// (162) and KOSDAQ (164).

#include <QTabWidget>
#include <memory>

#include "gridkit/ListScreenForm.h"
#include "listscreens/TopMarketCapVST.h"

namespace varnok {

class TTopMarketCapForm : public TListScreenForm {
    Q_OBJECT
  public:
    explicit TTopMarketCapForm(QWidget* AParent = nullptr);
    ~TTopMarketCapForm() override;

    TTopMarketCapVST* TopMarketCapAllVST() const { return FTopMarketCapAllVST.get(); }
    TTopMarketCapVST* TopMarketCapKospiVST() const { return FTopMarketCapKospiVST.get(); }
    TTopMarketCapVST* TopMarketCapKosdaqVST() const { return FTopMarketCapKosdaqVST.get(); }
    QTabWidget* PageControl() const { return FPages; }

    // Re-sorts the KOSPI grid.
    void TopPanelClick() override;
    // Nothing on this screen.
    void SaveDebug() override {}

    static void PrepareContext();

  protected:
    std::vector<TStockListVST*> Grids() const override;
    TStockListVST* ActiveGrid() const override;
    int ActiveItemCount() const override;
    void IterateDumpItems(const std::function<void(const std::string&, const std::string&)>&) const override {
    }
    void TestAction() override { FeedTestTick(); }
    void ToggleDebugHeaderAction() override;

  private:
    QTabWidget* FPages = nullptr;
    std::unique_ptr<TTopMarketCapVST> FTopMarketCapAllVST, FTopMarketCapKospiVST, FTopMarketCapKosdaqVST;
};

// The one "시가총액 상위" window, created on first use (freed when closed; a closing window is never
// given). The main bar opens it with TopMarketCapForm()->ShowForm().
TTopMarketCapForm* TopMarketCapForm();
// The window when it exists and is not closing, without creating one.
TTopMarketCapForm* TopMarketCapFormIfAny();

}  // namespace varnok
