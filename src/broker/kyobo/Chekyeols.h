#pragma once
// The Kyobo layer's ticks: one tick of a stock with its changing values, and the list of a stock's
// last ten ticks, newest first.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "broker/kyobo/KyoboCommon.h"
#include "foundation/Core.h"

namespace varnok::kyobo {

enum class TJangGb : uint8_t { jgbPredict, jgbReal, jgbExtra };
enum class TChekyeolGb : uint8_t { cgNone, cgBuy, cgSell };
enum class TChekyeolType : uint8_t { ctNone, ctReal, ctPredictGeneral, ctPredictVI, ctExtChekyeol };

class TChekyeols;

class TChekyeol {
  public:
    explicit TChekyeol(TChekyeols* AOwner = nullptr) : Owner(AOwner) {}

    // Takes every value of AChekyeol (null ignored) but its owner, date-time and kind; the time and
    // sign texts and the symbol are taken as they are.
    void Assign(const TChekyeol* AChekyeol);

    const std::string& CheTime() const { return FCheTime; }
    // A new HHMMSS text also sets CheDateTime to today at that time.
    void SetCheTime(const std::string& AValue);
    const std::string& Sign() const { return FSign; }
    // A new change code also sets SignSymbol.
    void SetSign(const std::string& AValue);
    const std::string& SignSymbol() const { return FSignSymbol; }
    TDateTime CheDateTime() const { return FCheDateTime; }
    // The tick as one JSON object, each value under its name with a lower-case first letter.
    std::string AsJsonText() const;

    TChekyeols* Owner = nullptr;
    TValueEx WAvrg;
    TValueEx Low;
    std::string TimeGb;
    TValueEx Price;
    TJangGb JangGb = TJangGb::jgbPredict;
    TValueEx Open;
    TValueEx High;
    TValueEx Change;
    TValueEx BidHo1;
    int64_t Value = 0;   // traded amount of the day
    int64_t Volume = 0;  // traded volume of the day
    TValueEx Drate;
    TChekyeolGb CGubun = TChekyeolGb::cgNone;
    TValueEx CVolume;
    TValueEx OfferHo1;
    int64_t OfferVol1 = 0;
    TValueEx CPower;
    TValueEx BidPower;
    int64_t BidVol1 = 0;
    TValueEx VolDrate;
    bool IsProcessed = false;  // the consumer's flag
    TChekyeolType ChekyeolType = TChekyeolType::ctNone;

  private:
    std::string FSign;
    std::string FCheTime;
    std::string FSignSymbol;
    TDateTime FCheDateTime = 0;
};

class TChekyeols {
  public:
    static constexpr int kMaxCount = 10;

    explicit TChekyeols(std::string AStockCode) : FStockCode(std::move(AStockCode)) {}
    TChekyeols(const TChekyeols&) = delete;
    TChekyeols& operator=(const TChekyeols&) = delete;
    ~TChekyeols() { Clear(); }

    // A new tick made for this list; it is not inserted.
    std::shared_ptr<TChekyeol> New() { return std::make_shared<TChekyeol>(this); }
    // Puts the tick first (null ignored); beyond ten ticks the oldest goes.
    void Insert(std::shared_ptr<TChekyeol> AItem);
    // The index the tick had, -1 when absent.
    int Remove(const TChekyeol* AItem);
    void Clear();
    std::shared_ptr<TChekyeol> GetItems(int AIndex) const;
    std::shared_ptr<TChekyeol> FirstItem() const { return GetItems(0); }
    int Count() const { return static_cast<int>(FList.size()); }
    const std::string& StockCode() const { return FStockCode; }

  private:
    void Release(TChekyeol& AItem);

    std::vector<std::shared_ptr<TChekyeol>> FList;  // newest first
    std::string FStockCode;
};

}  // namespace varnok::kyobo
