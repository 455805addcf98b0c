#pragma once
// The widest company grid: a stock's net buying by every investor group the server reports, one row per
// trading day (data id 100), next to the day's close, change rate and volume; today's row shows the
// live price and rate.

#include <QWidget>
#include <vector>

#include "datastore/SPDetailItems.h"
#include "listscreens/CompanyVST.h"

namespace varnok {

class TSPDetailVST : public TCompanyKeyedVST<TDateTime, TSPDetail> {
  public:
    static constexpr int kColumnCount = 20;
    static constexpr int kCloseColumn = 17, kRateColumn = 18, kVolumeColumn = 19;
    // The room left for the vertical scroll bar when the columns fill the header.
    static constexpr int kScrollBarRoom = 22;

    explicit TSPDetailVST(TVirtualStringTree* AVST);

    // A record without time takes the time of the stock's latest supply/demand figures.
    void AddOrUpdate(const TSPDetail& ASPDetail, bool AIsBatch);
    void AddOrUpdate(const TSPDetailItems::TItemPtr& AItem, bool AIsBatch);
    void Remove(TDateTime ADate);
    void Remove(const TSPDetail& ASPDetail) { Remove(ASPDetail.T); }
    void LoadData() override;

    // Fits the visible columns to the header's width (less the scroll bar's room): each gets its minimum
    // width and an equal share of what is left, the last one in display order the remainder too; when
    // less than a pixel per column is left over, only the last one changes. The date column never gets
    // narrower than its short date.
    void ExecSpringColumnsFull();
    int ColumnMinWidth(int AColumn) const;
    void SetColumnMinWidth(int AColumn, int AWidth);

    // Row dates compare by calendar day, the newest first, whatever the header says.
    bool IsDirectionBlind(int) const override { return true; }

    void VSTGetCellText(PVirtualNode ANode, int AColumn, std::string& ACellText,
                        std::string& AStaticText) override;
    void VSTCompareNodes(PVirtualNode ANode1, PVirtualNode ANode2, int AColumn, int& AResult) override;
    void VSTPaintText(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn,
                      TVSTTextType ATextType) override;
    void VSTBeforeCellPaint(TCanvas& ATargetCanvas, PVirtualNode ANode, int AColumn, const TRect& ACellRect,
                            TRect& AContentRect) override;
    void VSTHeaderClick(int AColumn, Qt::MouseButton AButton) override;
    // A date that does not fit its column shows as month and day.
    void VSTShortenString(PVirtualNode ANode, int AColumn, const std::string& AText, std::string& AResult,
                          bool& ADone) override;
    // The narrowest the date column gets: its month and day read whole.
    int ShortDateWidth() const;

  private:
    bool IsToday(const TSPDetail& AData) const;
    // The figure a column shows for the row (today's close and rate live from the stock master).
    double ColumnValue(const TSPDetail& AData, int AColumn) const;

    std::vector<int> FMinWidths;
};

// The designed tree: 20 columns, 16 of them visible, in the display order of the chart window.
TVirtualStringTree* NewSPDetailTree(QWidget* AParent = nullptr);

}  // namespace varnok
