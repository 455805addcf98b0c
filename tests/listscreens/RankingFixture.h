#pragma once
// The "TOP 100" lists and stocks of every kind for the ranking and callback tests: the six grid stocks
// plus the kit's stocks of every other kind (kit/widgets/StockKinds.h); and the lists 14, 15, 140 and
// 154 fed as the session core feeds them.

#include <QImage>
#include <QPainter>

#include "GridTestFixture.h"
#include "datastore/DataItems.h"
#include "itemlists/MarketFactLists.h"

namespace varnok::testkit {

// A margin record of list 154: sales 1000 (억), the profit given, the period "2023/12".
inline TJson BizProfitsJA(const std::string& ACode, double ABizProfit, double ASales = 1000,
                          const std::string& APeriod = "2023/12") {
    return TJson{ACode, TJson{0, APeriod, ASales, ABizProfit, ABizProfit / 2, 0.0, 0.0, 0}};
}

class RankingTestBase : public GridTestBase {
  protected:
    void SetUp() override {
        GridTestBase::SetUp();
        LoadKindStocks();
    }
    static void PushCR(const std::string& ACode) {
        CRRankLogicItems().AddOrUpdate(CRRankLogicItems().ItemFromJA(TJson{ACode}));
    }
    static void PushVol(const std::string& ACode, TItemChangeType AType = icAdd) {
        VolRankLogicItems().ProcessItemChange(AType, TJson{ACode}, ACode);
    }
    static void PushDecline(const std::string& ACode, TItemChangeType AType = icAdd) {
        TopDeclineStockItems().ProcessItemChange(AType, TJson{ACode}, ACode);
    }
    static void PushProfit(const std::string& ACode, double ABizProfit, TItemChangeType AType = icAdd,
                           double ASales = 1000) {
        TopBizProfitsItems().ProcessItemChange(AType, BizProfitsJA(ACode, ABizProfit, ASales), ACode);
    }
    // The font colour and weight a grid's text handler gives a cell.
    struct Font {
        TColor Color;
        bool Bold;
    };
    static Font PaintFont(TVSTBase& AGrid, PVirtualNode ANode, int AColumn,
                          TVSTTextType AType = TVSTTextType::ttNormal) {
        QImage image(4, 4, QImage::Format_RGB32);
        QPainter painter(&image);
        TCanvas canvas(&painter);
        canvas.FontColor = clBlack;
        AGrid.VSTPaintText(canvas, ANode, AColumn, AType);
        return {canvas.FontColor, canvas.Font.bold()};
    }
    static std::string CellText(TVSTBase& AGrid, PVirtualNode ANode, int AColumn) {
        std::string text, staticText;
        AGrid.VSTGetCellText(ANode, AColumn, text, staticText);
        return text;
    }
};

}  // namespace varnok::testkit
