#pragma once
// Company results per stock: yearly (data id 39) and quarterly (data id 40), one TFinanceData of ten
// periods per stock, keyed by stock code.

#include <functional>
#include <string>

#include "foundation/CustomItems.h"
#include "foundation/DataTypesSP.h"

namespace varnok {

enum class TCorpPerfDataType : uint8_t { cfYear, cfQuarter };

struct TCorpPerfData {
    // Callbacks over consecutive periods of Values: the results, the window's entries (copies), the
    // index of the first, the number of entries (always 10) and the stop flag.
    using TIter = std::function<void(const TFinanceData& AData, TFinanceDataDetail ADetail, int AIndex,
                                     int ACount, bool& AStop)>;
    using TIterEx2 = std::function<void(const TFinanceData& AData, TFinanceDataDetail ADetail1,
                                        TFinanceDataDetail ADetail2, int AIndex, int ACount, bool& AStop)>;
    using TIterEx3 = std::function<void(const TFinanceData& AData, TFinanceDataDetail ADetail1,
                                        TFinanceDataDetail ADetail2, TFinanceDataDetail ADetail3, int AIndex,
                                        int ACount, bool& AStop)>;
    using TIterEx4 = std::function<void(const TFinanceData& AData, TFinanceDataDetail ADetail1,
                                        TFinanceDataDetail ADetail2, TFinanceDataDetail ADetail3,
                                        TFinanceDataDetail ADetail4, int AIndex, int ACount, bool& AStop)>;

    std::string FStockCode;
    TFinanceData FFinanceData;

    // Slide a window of 1, 2, 3 or 4 entries over the ten periods until the callback stops; the
    // callback's exceptions reach the caller.
    void Iterate(const TIter& AIter) const;
    void Iterate(const TIterEx2& AIter) const;
    void Iterate(const TIterEx3& AIter) const;
    void Iterate(const TIterEx4& AIter) const;
};

class TCorpPerfItems : public TCustomItemsWithMsg<TCorpPerfData> {
  public:
    explicit TCorpPerfItems(TCorpPerfDataType ADataType);
    ~TCorpPerfItems() override { this->ClearOnDestroy(); }
    std::string ClassName() const override { return "TCorpPerfItems"; }

    TCorpPerfDataType DataType() const { return FDataType; }

    // Works out the derived values of AFinanceData, then adds or replaces the stock's element.
    void TryAddOrUpdate(const std::string& AStockCode, const TFinanceData& AFinanceData, bool& AIsChanged);
    // The stock's newest period and newest issued (not forecast) period; the empty detail without
    // an element.
    TFinanceDataDetail GetLastestDetail(const std::string& AStockCode) const;
    TFinanceDataDetail GetLastestIssuedDetail(const std::string& AStockCode) const;

  private:
    TCorpPerfDataType FDataType;
};

TCorpPerfItems& CorpPerfItemsYear();
TCorpPerfItems& CorpPerfItemsQuarter();

}  // namespace varnok
