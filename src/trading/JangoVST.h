#pragma once
// The holdings of the current session, one row per holding key: a stock held in cash and on credit
// gives two rows.

#include "broker/JangoItems.h"
#include "trading/AccountVST.h"

namespace varnok {

class TCustomJangoVST : public TAccountVST<TJangoItem> {
  public:
    static std::vector<TVSTColumn> Columns();
    static void ApplyColumnPositions(TVirtualStringTree* AVST);

    explicit TCustomJangoVST(TVirtualStringTree* AVST);
    ~TCustomJangoVST() override;

    using TAccountVST<TJangoItem>::LoadData;
    void LoadData() override;
    // Walks the rows from the last to the first.
    void Iterate(const TItemIter& AIter) { TAccountVST<TJangoItem>::Iterate(AIter, true); }

    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTPaintText(TCanvas& ACanvas, PVirtualNode ANode, int AColumn, TVSTTextType ATextType) override;
    void VSTCellLook(PVirtualNode ANode, int AColumn, std::string& ALook) override;

  protected:
    std::string KeyOf(const TJangoItem& AItem) const override { return AItem.Key(); }
    int CompareItems(const TJangoItem& A, const TJangoItem& B, int AColumn) const override;
    const void* SessionList(TOpenApiCore& ACore, const std::string& AAcctNo) const override {
        return &ACore.JangoItems(AAcctNo);
    }
};

}  // namespace varnok
