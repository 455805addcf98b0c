#pragma once
// Day moving averages as the data server computes them: per stock the dates and closes of its last
// trading days (at most five) and, per averaging period, the series of average values. The store also
// derives the newest golden and dead cross of the 5-day over the 20-day average.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Core.h"
#include "foundation/DataTypes.h"
#include "foundation/ItemChangeType.h"
#include "foundation/JsonRW.h"

namespace varnok {

class TDayMAItems;

struct TMAValue {
    uint32_t T = 0;  // the date in Unix seconds
    double Value = 0;
};

// One averaging series of one stock. Guarded by the lock of its TDayMAItem.
class TMAItem {
  public:
    static constexpr size_t kMaxValues = 1300;

    explicit TMAItem(int APeriod);

    // [period, [values, oldest first]]; the values are emptied first, the newest 1300 kept.
    void FromJA(const TJson& AJA);
    // Appends [period, [values]]: the newest ALimitCount values when ALimitCount > 0, else all.
    void ToJA(TJson& AJA, int ALimitCount) const;
    TJson ToJA(int ALimitCount) const;

    double Value(int AIndex) const;
    double LastValue() const { return Value(Count() - 1); }
    double PrevValue() const { return Value(Count() - 2); }
    double PrePrevValue() const { return Value(Count() - 3); }

    int Period() const { return FPeriod; }
    const std::vector<double>& RA() const { return FRA; }
    // The series counts as changed when the length differs or the newest value moved.
    void SetRA(std::vector<double> ARA);
    int Count() const { return static_cast<int>(FRA.size()); }
    TDateTime TimeStamp() const { return FTimeStamp; }
    bool IsChanged() const { return FIsChanged; }

  private:
    int FPeriod;
    std::vector<double> FRA;
    bool FIsChanged = false;
    TDateTime FTimeStamp;
};

// The moving averages of one stock.
class TDayMAItem {
  public:
    static constexpr size_t kMaxDays = 5;
    using TDayMAItemUpdate = std::function<void(TDayMAItem& AItem)>;

    TDayMAItem(std::string AStockCode, TDayMAItems* AOwner);
    TDayMAItem(const TDayMAItem&) = delete;
    TDayMAItem& operator=(const TDayMAItem&) = delete;

    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }

    std::shared_ptr<TMAItem> Find(int APeriod) const;
    std::shared_ptr<TMAItem> GetMA(int APeriod) const { return Find(APeriod); }
    // Appends a series; a period already held keeps its series.
    void Add(std::shared_ptr<TMAItem> AMAItem);
    // Replaces the dates and closes; arrays of different lengths change nothing.
    void Update(std::vector<uint32_t> ATA, std::vector<double> ACA);
    void AddOrUpdate(int APeriod, std::vector<double> ARA);
    void AddOrUpdate(int APeriod, const TJson& AJA);

    double GetLastMA(int APeriod) const;
    double GetPrevMA(int APeriod) const;
    double GetPrePrevMA(int APeriod) const;
    // The date and value ALastIndex trading days back (0 = the newest day), when the series of the
    // period holds exactly as many values as there are dates; zeros otherwise.
    TMAValue GetLastMA(int APeriod, int ALastIndex) const;

    // Appends [code, [dates, closes, series]]; at most five dates, the series cut to ALimitCount
    // values when ALimitCount > 0.
    void ToJA(TJson& AJA, int ALimitCount) const;
    TJson ToJA(int ALimitCount) const;
    std::string ToJson(bool ACompact = true) const;
    // Item data [dates, closes, series]; null or fewer than 3 entries change nothing.
    void FromJA(const TJson& AJA);
    void Save();
    void CheckItemUpdateEvent();

    void CalcGoldenCrossData();
    void CalcDeadCrossData();

    const std::string& StockCode() const { return FStockCode; }
    std::string FileName() const;
    TGoldenCrossData GoldenCrossData() const;
    TDeadCrossData DeadCrossData() const;
    void SetOnItemUpdate(TDayMAItemUpdate AValue);
    int Count() const { return TALen(); }
    bool IsValid() const;
    int TALen() const;
    int CALen() const;
    std::vector<uint32_t> TA() const;
    std::vector<double> CA() const;
    bool IsChanged() const;
    // True once the store has let the item go (or for an item no store holds).
    bool IsDetached() const;

  private:
    friend class TDayMAItems;
    // Finds the newest day pair where the 5-day average crosses the 20-day one upward (AGolden) or
    // downward; (0, 0) when there is none.
    void CalcCross(bool AGolden);
    // Cuts the item loose from its store, which no longer holds it.
    void Detach();

    mutable std::recursive_mutex FLock;
    TDayMAItems* FOwner;  // the store while it holds the item
    std::string FStockCode;
    std::unordered_map<int, std::shared_ptr<TMAItem>> FDic;
    std::vector<std::shared_ptr<TMAItem>> FList;
    std::vector<uint32_t> FTA;
    std::vector<double> FCA;
    bool FIsChanged = false;
    TDayMAItemUpdate FOnItemUpdate;
    TGoldenCrossData FGoldenCrossData{};
    TDeadCrossData FDeadCrossData{};
};

// The store of every stock's moving averages.
class TDayMAItems {
  public:
    using TIter = std::function<void(const std::shared_ptr<TDayMAItem>& AItem)>;

    TDayMAItems();
    ~TDayMAItems();
    TDayMAItems(const TDayMAItems&) = delete;
    TDayMAItems& operator=(const TDayMAItems&) = delete;

    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }

    std::shared_ptr<TDayMAItem> Find(const std::string& AStockCode) const;
    // The item of the code, created (announcing its updates) when the store has none.
    std::shared_ptr<TDayMAItem> Item(const std::string& AStockCode);
    // Takes the item unless its code is already held; gives whether it was taken.
    bool Add(std::shared_ptr<TDayMAItem> ADayMAItem);
    void Remove(const std::string& AStockCode);
    void Remove(const std::shared_ptr<TDayMAItem>& AItem);

    void Iterate(const TIter& AIter) const;
    void IterateItem(const std::string& AStockCode, const TIter& AIter) const;

    // The whole set, last added item first.
    void ToJA(TJson& AJA, int ALimitCount) const;
    TJson ToJA(int ALimitCount) const;
    // The whole set from the server (data command 62).
    void FromJA(const TJson& AJA);
    // One stock's item data (data command 64); errors go to the caller.
    void FromJA(const std::string& AStockCode, const TJson& AJA);

    void Load();
    void Save(int ALimitCount, const std::string& AFileName);
    void CheckSave(bool AForce);
    void CalcCrossData();

    int Count() const;
    bool IsChanged() const;
    void SetIsChanged(bool AValue);
    bool IsLoaded() const;
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& AValue) { FFileName = AValue; }

  private:
    void SendItemChange(TItemChangeType AChangeType, const std::shared_ptr<TDayMAItem>& AItem);
    void RemoveAt(size_t AIndex);

    mutable std::recursive_mutex FLock;
    std::unordered_map<std::string, std::shared_ptr<TDayMAItem>> FDic;
    std::vector<std::shared_ptr<TDayMAItem>> FList;
    std::string FFileName;
    bool FIsChanged = false;
    bool FIsLoaded = false;
};

TDayMAItems& DayMAItems();

}  // namespace varnok
