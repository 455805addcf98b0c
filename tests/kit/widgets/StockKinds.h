#pragma once
// Stocks for the grid tests: six plain stocks of both markets, and stocks of every other kind a list may
// leave out (warned, managed, preferred, ETFs, ETPs, flagged IC, without a base price, suspended).

#include <string>
#include <vector>

#include "datastore/StockItems.h"
#include "foundation/JsonRW.h"
#include "kit/widgets/GridTestKit.h"

namespace varnok::testkit {

inline const std::vector<TestStock>& GridStocks() {
    static const std::vector<TestStock> stocks = {
        {"005930", "한빛전자", 1, 70000, 71000, 5000, 100, 50, 10},
        {"000660", "대성반도체", 1, 130000, 128000, 3000, -20, 40, -5},
        {"035720", "Varnok소프트", 2, 48000, 62400, 9000, 10, -30, 3},  // at its upper limit
        {"247540", "미래바이오", 2, 25000, 25500, 700, 0, 0, 0},
        {"091990", "우리화학", 1, 10000, 9900, 400, -5, -5, 1},
        {"086520", "새봄에너지", 2, 30000, 30300, 100, 1, 1, 1},
    };
    return stocks;
}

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

}  // namespace varnok::testkit
