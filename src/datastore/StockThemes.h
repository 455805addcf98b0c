#pragma once
// The theme tree that the server sends: theme groups (of a TStockThemesType), their themes and the
// stocks of each theme. The tree is replaced as a whole by each theme payload and held in memory only;
// a calculation, every ten seconds and at the end of each load, works out from the live quotes each
// theme's average change rate, summed market capitalisation, average volume and rank in its group.
//
// Every level owns its children through shared pointers and reaches its parent through a weak one:
// a walk, a screen or a timer that keeps an element keeps a valid object after the tree dropped it
// (it is then marked removed, and walks over older copies skip it). Walks copy the child list under
// the level's lock and call back without it, so callbacks may change the tree they walk.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Core.h"
#include "foundation/EnumOrdinal.h"
#include "foundation/JsonRW.h"
#include "foundation/MessageManager.h"

namespace varnok {

class TStockItem;
class TStockThemesCore;
class TStockThemes;
class TStockTheme;
class TMsgStockItemChange;

enum class TStockThemesType : uint8_t { stNone, stTheme, stBC, stBio };

template <>
struct TEnumRange<TStockThemesType> {
    static constexpr TStockThemesType None = TStockThemesType::stNone, Last = TStockThemesType::stBio;
};

// "", "테마", "업종", "바이오".
std::string StockThemesTypeText(TStockThemesType AType);

// The children of one level of the tree, in order and by key. Its lock is the level's lock, which
// also guards the level's own fields.
template <class C>
class TThemeChildList {
  public:
    using TPtr = std::shared_ptr<C>;

    std::recursive_mutex& Lock() const { return FLock; }
    TPtr Find(const std::string& AKey) const {
        std::lock_guard<std::recursive_mutex> g(FLock);
        const auto it = FDic.find(AKey);
        return it == FDic.end() ? nullptr : it->second;
    }
    int Count() const {
        std::lock_guard<std::recursive_mutex> g(FLock);
        return static_cast<int>(FList.size());
    }
    std::vector<TPtr> Copy() const {
        std::lock_guard<std::recursive_mutex> g(FLock);
        return FList;
    }
    void Add(const std::string& AKey, const TPtr& AChild) {
        std::lock_guard<std::recursive_mutex> g(FLock);
        FList.push_back(AChild);
        FDic[AKey] = AChild;
    }
    // False when AChild is not in the list.
    bool Remove(const std::string& AKey, const TPtr& AChild) {
        std::lock_guard<std::recursive_mutex> g(FLock);
        const auto it = std::find(FList.begin(), FList.end(), AChild);
        if (it == FList.end()) return false;
        FList.erase(it);
        const auto d = FDic.find(AKey);
        if (d != FDic.end() && d->second == AChild) FDic.erase(d);
        return true;
    }
    std::vector<TPtr> TakeAll() {
        std::lock_guard<std::recursive_mutex> g(FLock);
        std::vector<TPtr> old;
        old.swap(FList);
        FDic.clear();
        return old;
    }
    // ACompare(a, b) below 0 puts a first. A merge sort stays inside the list even for a comparison
    // that is not consistent (rates equal within the resolution).
    template <class TCompare>
    void Sort(const TCompare& ACompare) {
        std::lock_guard<std::recursive_mutex> g(FLock);
        SortCopy(FList, ACompare);
    }
    template <class TCompare>
    static void SortCopy(std::vector<TPtr>& AList, const TCompare& ACompare) {
        std::stable_sort(AList.begin(), AList.end(),
                         [&ACompare](const TPtr& A, const TPtr& B) { return ACompare(A, B) < 0; });
    }
    // Calls AIter, without the lock, for each child of a copy that is still in the tree; a failing
    // call is dropped and the walk goes on.
    template <class F>
    void Walk(const F& AIter) const {
        for (const TPtr& child : Copy()) {
            if (child->IsRemoved()) continue;
            try {
                AIter(child);
            } catch (...) {
            }
        }
    }

  private:
    mutable std::recursive_mutex FLock;
    std::vector<TPtr> FList;
    std::unordered_map<std::string, TPtr> FDic;
};

struct TThemeLoader;

// One stock in one theme.
class TStockThemeItem {
  public:
    TStockThemeItem(const std::shared_ptr<TStockTheme>& ATheme, const std::string& AStockCode);
    TStockThemeItem(const TStockThemeItem&) = delete;
    TStockThemeItem& operator=(const TStockThemeItem&) = delete;

    std::shared_ptr<TStockTheme> Theme() const { return FTheme.lock(); }
    std::shared_ptr<TStockThemes> Themes() const;
    TStockThemesCore* ThemesCore() const;

    const std::string& StockCode() const { return FStockCode; }
    // A new code is stored and linked to the named stock of that code in the stock master, if any. The
    // link is made only here: a stock that enters the master later stays unlinked.
    void SetStockCode(const std::string& AValue);
    TDateTime TimeStamp() const { return FTimeStamp; }
    void SetTimeStamp(TDateTime AValue) { FTimeStamp = AValue; }
    // The linked stock; null when unlinked or when the stock master has let it go.
    std::shared_ptr<TStockItem> StockItem() const { return FStockItem.lock(); }

    // "<group id>|<theme id>|<stock code>"; the stock code alone without theme or group.
    std::string Id() const;
    // The linked stock's readings; 0 without a link.
    double ChangeRatePercnt() const;
    uint64_t MarketCaps() const;  // 100 million won
    uint64_t Volume() const;

    // Position 0 is the stock code; then TimeStamp = now.
    void FromJA(const TJson& AJA);

    bool IsRemoved() const { return FRemoved; }
    void SetRemoved() { FRemoved = true; }

  private:
    std::weak_ptr<TStockTheme> FTheme;
    std::string FStockCode;
    TDateTime FTimeStamp;
    std::weak_ptr<TStockItem> FStockItem;
    std::atomic<bool> FRemoved{false};
};

// One theme: a named set of stocks. Its id is also its display name.
class TStockTheme : public std::enable_shared_from_this<TStockTheme> {
  public:
    using TItemPtr = std::shared_ptr<TStockThemeItem>;
    using TIterator = std::function<void(const TItemPtr& AItem)>;

    TStockTheme(const std::shared_ptr<TStockThemes>& AThemes, const std::string& AId);
    TStockTheme(const TStockTheme&) = delete;
    TStockTheme& operator=(const TStockTheme&) = delete;

    const std::string& Id() const { return FId; }
    std::shared_ptr<TStockThemes> Themes() const { return FThemes.lock(); }
    // The group's id; empty without a group.
    std::string ThemesId() const;
    TDateTime TimeStamp() const;
    void SetTimeStamp(TDateTime AValue);

    // Figures of the last calculation.
    int Rank() const { return FRank; }
    void SetRank(int AValue) { FRank = AValue; }
    double ChangeRatePercnt() const;
    void SetChangeRatePercnt(double AValue);
    uint64_t MarketCaps() const;  // 100 million won
    void SetMarketCaps(uint64_t AValue);
    double VolumeAvg() const;
    void SetVolumeAvg(double AValue);
    // MarketCaps in won.
    uint64_t MarketCapsForVST() const { return MarketCaps() * 100000000ULL; }
    // The theme's tile size on the treemap, from its change rate within its group's range.
    uint64_t ChangeRatePercntForTreemap() const;

    TItemPtr Item(const std::string& AStockCode) const;
    int Count() const;
    void Iterate(const TIterator& AIter) const;
    void Remove(const std::string& AStockCode);
    void Remove(const TItemPtr& AItem);

    // [id, [[stock code], ...]]; members not in the entry leave.
    void FromJA(const TJson& AJA);
    void ExecuteCalc();
    // Stamps the theme and its group.
    void UpdateChanged();

    bool IsRemoved() const { return FRemoved; }
    // Marks the theme and its members removed.
    void SetRemoved();

  private:
    friend struct TThemeLoader;
    void Append(const TItemPtr& AItem);

    TThemeChildList<TStockThemeItem> FChildren;
    std::string FId;
    TDateTime FTimeStamp;
    std::weak_ptr<TStockThemes> FThemes;
    std::atomic<int> FRank{0};
    double FChangeRatePercnt = 0;
    uint64_t FMarketCaps = 0;
    double FVolumeAvg = 0;
    std::atomic<bool> FRemoved{false};
};

// One theme group.
class TStockThemes : public std::enable_shared_from_this<TStockThemes> {
  public:
    using TThemePtr = std::shared_ptr<TStockTheme>;
    using TIterator = std::function<void(const TThemePtr& ATheme)>;
    using TIteratorEx = std::function<void(const TThemePtr& ATheme, int AIndex, bool& AStop)>;
    // Below 0 puts ALeft first.
    using TIterSort = std::function<int(const TThemePtr& ALeft, const TThemePtr& ARight)>;

    TStockThemes(TStockThemesCore* AThemesCore, const std::string& AId, const std::string& AName,
                 TStockThemesType AThemesType);
    TStockThemes(const TStockThemes&) = delete;
    TStockThemes& operator=(const TStockThemes&) = delete;

    const std::string& Id() const { return FId; }
    // The owning root; null once the group has left it.
    TStockThemesCore* ThemesCore() const { return FThemesCore; }
    TDateTime TimeStamp() const;
    void SetTimeStamp(TDateTime AValue);
    TStockThemesType ThemesType() const;
    void SetThemesType(TStockThemesType AValue);
    std::string Name() const;
    void SetName(const std::string& AValue);
    uint64_t MarketCaps() const { return FMarketCaps; }
    double MinChangeRatePercnt() const { return FMinChangeRatePercnt; }
    double MaxChangeRatePercnt() const { return FMaxChangeRatePercnt; }

    TThemePtr Item(const std::string& AId) const;
    int Count() const;
    void Iterate(const TIterator& AIter) const;
    // Walks a sorted copy; AIndex counts the completed calls; AStop ends the walk.
    void Iterate(const TIteratorEx& AIter, const TIterSort& ASortProc) const;
    void Remove(const TThemePtr& AItem);

    // [id, name, type, [[theme id, [...]], ...], market caps]; themes not in the entry leave.
    void FromJA(const TJson& AJA);
    void ExecuteCalc();
    // Best change rate first; equal rates by id, ignoring ASCII letter case.
    void SortList();
    void UpdateChanged();

    bool IsRemoved() const { return FRemoved; }
    // Marks the group and everything below it removed, and detaches it from its root.
    void SetRemoved();

  private:
    friend struct TThemeLoader;
    void Append(const TThemePtr& ATheme);

    TThemeChildList<TStockTheme> FChildren;
    std::string FId;
    TDateTime FTimeStamp;
    std::atomic<TStockThemesCore*> FThemesCore;
    TStockThemesType FThemesType;
    std::string FName;
    std::atomic<uint64_t> FMarketCaps{0};
    std::atomic<double> FMinChangeRatePercnt{0};
    std::atomic<double> FMaxChangeRatePercnt{0};
    std::atomic<bool> FRemoved{false};
};

// The root of the tree, one per process (StockThemesCore()).
class TStockThemesCore {
  public:
    using TGroupPtr = std::shared_ptr<TStockThemes>;
    using TIterator = std::function<void(const TGroupPtr& AThemes)>;

    // Listens to TMsgStockItemChange from now on: a stock that leaves the stock master leaves every theme.
    TStockThemesCore();
    ~TStockThemesCore();
    TStockThemesCore(const TStockThemesCore&) = delete;
    TStockThemesCore& operator=(const TStockThemesCore&) = delete;

    // Replaces the whole tree with a theme payload. The payload is read into a new tree first: a
    // malformed one is logged and leaves the old tree and sends nothing (false). A complete one sends
    // TMsgStockThemesClear, replaces the tree, calculates (TMsgStockThemesCalculated), counts and
    // sends TMsgStockThemesLoaded. A null payload does nothing.
    bool FromJA(const TJson& AJA);
    // Recalculates every group and theme, then sends TMsgStockThemesCalculated.
    void ExecuteCalc();
    void CalcStats();

    TGroupPtr Item(const std::string& AId) const;
    // The group's name; empty for an unknown id.
    std::string StockThemesName(const std::string& AStockThemesId) const;
    void Iterate(const TIterator& AIter) const;
    void Clear();
    void Remove(const TGroupPtr& AItem);

    int ThemeCount() const { return FThemeCount; }
    int ThemeStockCount() const { return FThemeStockCount; }
    int ThemeGroupCount() const { return FThemeGroupCount; }

  protected:
    void DoMsgStockItemChange(const TMsgStockItemChange& AMessage);

  private:
    template <class M>
    void Send();

    TThemeChildList<TStockThemes> FChildren;
    std::atomic<int> FThemeCount{0};
    std::atomic<int> FThemeStockCount{0};
    std::atomic<int> FThemeGroupCount{0};
    TMessageSubscription FSubscription;
};

TStockThemesCore& StockThemesCore();

}  // namespace varnok
