#pragma once
// The "TOP 100" lists and stocks of every kind for the ranking, callback and picker tests: the six grid
// stocks plus stocks that are warned, managed, preferred, ETFs, ETPs, flagged IC or without a base
// price; and the lists 14, 15, 140 and 154 fed as the session core feeds them.

#include <QImage>
#include <QPainter>

#include "GridTestFixture.h"
#include "datastore/DataItems.h"
#include "itemlists/MarketFactLists.h"

namespace varnok::testkit {

// A stock with its flags: managed, suspended, preferred, ETF, IC, market-warning state, ETP type.
struct KindStock {
    TestStock Stock;
    bool IM = false, IH = false, IP = false, IE = false, IC = false;
    int State = 0;
    int ETPType = 0;
    bool NoStdPrice = false;
    double ChartScore = 0, SPScore = 0;
};

inline TJson KindStockJA(const KindStock& AKind) {
    TJson ja = StockFullJA(AKind.Stock);
    ja[8] = AKind.IM ? 1 : 0;
    ja[9] = AKind.IH ? 1 : 0;
    ja[10] = AKind.IP ? 1 : 0;
    ja[11] = AKind.IE ? 1 : 0;
    ja[12] = AKind.IC ? 1 : 0;
    if (AKind.NoStdPrice) ja[4] = 0;
    ja[14][7] = AKind.State;
    ja[14][8] = AKind.ETPType;
    ja[20] = TJson{AKind.ChartScore, AKind.SPScore, 0, 0, 0, 0};
    return ja;
}

// The grid stocks (scores 60 and 70 on 005930) and one stock of each other kind.
inline std::vector<KindStock> KindStocks() {
    std::vector<KindStock> kinds;
    for (const TestStock& s : GridStocks()) kinds.push_back({s});
    kinds[0].ChartScore = 60;
    kinds[0].SPScore = 70;
    kinds.push_back({{"111110", "경고전자", 1, 5000, 5100}, false, false, false, false, false, 4});
    kinds.push_back({{"111120", "관리전자", 2, 5000, 4900}, true, false, false, false, false, 3});
    kinds.push_back({{"111125", "한빛전자우", 1, 5000, 5000}, false, false, true});
    kinds.push_back({{"111130", "VARNOK 200", 1, 5000, 5000}, false, false, false, true});
    kinds.push_back({{"111140", "전자ETN", 1, 5000, 5000}, false, false, false, false, false, 0, 2});
    kinds.push_back({{"111150", "전자스팩1호", 2, 2000, 2000}, false, false, false, false, true});
    kinds.push_back({{"111160", "상장전자", 2, 5000, 0}, false, false, false, false, false, 0, 0, true});
    kinds.push_back({{"111170", "정지전자", 1, 5000, 5000}, false, true});
    return kinds;
}

inline void LoadKindStocks(const std::vector<KindStock>& AKinds = KindStocks()) {
    TJson list = TJson::array();
    for (const KindStock& k : AKinds) list.push_back(KindStockJA(k));
    StockItems().FromJA(list);
}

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
