#pragma once
// The user's unfilled orders of the current session, one row per order number: a cancel button cell,
// a short highlight of new rows and the whole row marked while its cancellation is on its way.

#include <QPixmap>
#include <functional>

#include "broker/MicheItems.h"
#include "trading/AccountVST.h"

namespace varnok {

class TCustomMicheVST : public TAccountVST<TMicheItem> {
  public:
    static constexpr int kColContractType = 8;
    static constexpr int kColCancel = 17;
    static constexpr TColor kCancelingBG = 0x0033EBFF;

    static std::vector<TVSTColumn> Columns();
    static void ApplyColumnPositions(TVirtualStringTree* AVST);

    explicit TCustomMicheVST(TVirtualStringTree* AVST);
    ~TCustomMicheVST() override;

    // The picture of the cancel cell (none by default).
    const QPixmap& CancelPngImage() const { return FCancelPngImage; }
    void SetCancelPngImage(const QPixmap& AValue) { FCancelPngImage = AValue; }

    using TAccountVST<TMicheItem>::LoadData;
    void LoadData() override;

    TItemEvent OnCancelClick;

    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTPaintText(TCanvas& ACanvas, PVirtualNode ANode, int AColumn, TVSTTextType ATextType) override;
    void VSTBeforeCellPaint(TCanvas& ACanvas, PVirtualNode ANode, int AColumn, const TRect& ACellRect,
                            TRect& AContentRect) override;
    void VSTAfterCellPaint(TCanvas& ACanvas, PVirtualNode ANode, int AColumn,
                           const TRect& ACellRect) override;
    void VSTNodeClick(PVirtualNode ANode, int AColumn) override;

  protected:
    std::string KeyOf(const TMicheItem& AItem) const override { return AItem.Key(); }
    int CompareItems(const TMicheItem& A, const TMicheItem& B, int AColumn) const override;
    bool AddsNewRowsFirst() const override { return true; }
    void ItemAdded(const TItemPtr& AItem) override;
    const void* SessionList(TOpenApiCore& ACore, const std::string& AAcctNo) const override {
        return &ACore.MicheItems(AAcctNo);
    }

  private:
    QPixmap FCancelPngImage;
};

}  // namespace varnok
