#pragma once
// Today's orders and their executions, one row per order number, highest order number on top.

#include "broker/TodayOrderItems.h"
#include "trading/AccountVST.h"

namespace varnok {

class TCustomTodayTradeVST : public TAccountVST<TTodayOrderItem> {
  public:
    static constexpr int kColSumContract = 7;
    static constexpr int kColContractType = 10;
    static std::vector<TVSTColumn> Columns();

    explicit TCustomTodayTradeVST(TVirtualStringTree* AVST);
    ~TCustomTodayTradeVST() override;

    // Kiwoom reports no running sum of fills: its column goes, and comes back with another broker.
    void ApplyiColumns(TOpenApiType AOpenApiType);
    // The side text: "매도"/"매수", or for a modification or cancellation the original side and the
    // type ("매수정정", "매도취소").
    static std::string SideText(const TTodayOrderItem& AItem);

    using TAccountVST<TTodayOrderItem>::LoadData;
    void LoadData() override;

    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTPaintText(TCanvas& ACanvas, PVirtualNode ANode, int AColumn, TVSTTextType ATextType) override;

  protected:
    std::string KeyOf(const TTodayOrderItem& AItem) const override { return AItem.Key(); }
    int CompareItems(const TTodayOrderItem& A, const TTodayOrderItem& B, int AColumn) const override;
    bool AddsNewRowsFirst() const override { return true; }
    const void* SessionList(TOpenApiCore& ACore, const std::string& AAcctNo) const override {
        return &ACore.TodayOrderItems(AAcctNo);
    }
};

}  // namespace varnok
