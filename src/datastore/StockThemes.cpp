/*
 * Builds the tree of groups, themes and stocks from JSON arrays and derives its figures from the
 * stock master. A load runs from the root down: each level marks its children with time stamp 0,
 * reads its entries, and drops the children still at 0. A calculation runs the same way down, but
 * results flow back up: themes average their stocks, then the group takes its rate range, sorts
 * and ranks. Removals mark the dropped element and what lies below it, so that walks holding older
 * copies skip them. When a stock leaves the master, a message takes it out of the themes here.
 */
#include "datastore/StockThemes.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "datastore/DaySeries.h"
#include "datastore/StockItems.h"
#include "foundation/LogDetail.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/RecordUtil.h"

namespace varnok {

namespace {

using TGuard = std::lock_guard<std::recursive_mutex>;

// A group type from its ordinal; an ordinal outside the type is logged and read as stNone.
TStockThemesType ThemesTypeAt(const TJson& AJA, size_t AIndex, const std::string& AGroupId) {
    const int64_t ordinal = JA::I64(AJA, AIndex);
    TStockThemesType type = TStockThemesType::stNone;
    if (!TryEnumFromOrdinal(ordinal, type))
        MyDebug().DebugOutput("테마|Id=%s|ThemesType=%d", {AGroupId, ordinal}, false, true,
                              std::initializer_list<std::string>{"", "Exception"});
    return type;
}

// Trunc toward zero into signed 64 bits; 0 for what does not fit.
int64_t Trunc64(double AValue) {
    // The check comes before the cast because C++ leaves the conversion of NaN or an out-of-range
    // double undefined. The bound 9.2e18 lies a little below 2^63, about 9.223e18.
    if (!std::isfinite(AValue) || AValue >= 9.2e18 || AValue <= -9.2e18) return 0;
    return static_cast<int64_t>(AValue);
}

// UTF-16 code units of a UTF-8 text with the ASCII letters upper-cased; bytes that are no UTF-8 give
// U+FFFD.
std::u16string FoldedUtf16(const std::string& AText) {
    // Comparing UTF-16 units orders differently from comparing UTF-8 bytes: characters above
    // U+FFFF become surrogates and so sort before U+E000 to U+FFFF.
    std::u16string result;
    result.reserve(AText.size());
    size_t i = 0;
    while (i < AText.size()) {
        const auto b = static_cast<unsigned char>(AText[i]);
        // These defaults stand for a stray continuation byte or an invalid lead byte: one U+FFFD,
        // one byte consumed.
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
            cp = b & 0x07;
        }
        if (len > 1) {
            // A sequence cut off by the end of the text gives up only its lead byte; the rest is
            // decoded on its own. A final E2 82 therefore yields two U+FFFD.
            if (i + len > AText.size()) {
                cp = 0xFFFD;
                len = 1;
            } else {
                for (size_t k = 1; k < len; ++k) {
                    const auto c = static_cast<unsigned char>(AText[i + k]);
                    if ((c & 0xC0) != 0x80) {
                        cp = 0xFFFD;
                        // Only the bytes before the offending one are consumed, so that one starts
                        // the next character: C3 41 gives U+FFFD and then "A".
                        len = k;
                        break;
                    }
                    cp = (cp << 6) | (c & 0x3F);
                }
            }
        }
        i += len;
        if (cp >= 'a' && cp <= 'z') cp = cp - 'a' + 'A';
        // A four-byte sequence can encode values past U+10FFFF. They must be replaced before the
        // split below, which would otherwise leave the surrogate range.
        if (cp > 0x10FFFF) cp = 0xFFFD;
        if (cp >= 0x10000) {
            // U+1F600 becomes 0xF600 here; its upper bits 0x3D give D83D and its lower ten bits
            // 0x200 give DE00.
            cp -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(cp));
        }
    }
    return result;
}

// Best change rate first; rates that differ by no more than the resolution by id.
int CompareThemes(const std::shared_ptr<TStockTheme>& A, const std::shared_ptr<TStockTheme>& B) {
    // Ids that differ only in ASCII letter case compare as 0, and the stable sort then keeps their
    // present order.
    const double a = A->ChangeRatePercnt(), b = B->ChangeRatePercnt();
    if (!recordutil::SameValue(a, b)) return a > b ? -1 : 1;
    return FoldedUtf16(A->Id()).compare(FoldedUtf16(B->Id()));
}

}  // namespace

// The texts stand in the order of the enum's values, so a new type needs its text at the same
// position.
std::string StockThemesTypeText(TStockThemesType AType) {
    static const char* const kTexts[] = {"", "테마", "업종", "바이오"};
    return EnumText(AType, kTexts);
}

// ---- TStockThemeItem -----------------------------------------------------------------------------

TStockThemeItem::TStockThemeItem(const std::shared_ptr<TStockTheme>& ATheme, const std::string& AStockCode)
    : FTheme(ATheme), FTimeStamp(Now()) {
    SetStockCode(AStockCode);
}

std::shared_ptr<TStockThemes> TStockThemeItem::Themes() const {
    const auto theme = Theme();
    return theme ? theme->Themes() : nullptr;
}

// The root is held as a raw pointer by the group, which sets it to null when it is removed; test
// the result before use.
TStockThemesCore* TStockThemeItem::ThemesCore() const {
    const auto themes = Themes();
    return themes ? themes->ThemesCore() : nullptr;
}

void TStockThemeItem::SetStockCode(const std::string& AValue) {
    // An unchanged code returns before the look-up, so rereading the same entry does not renew a
    // missing link.
    if (AValue == FStockCode) return;
    FStockCode = AValue;
    // Cleared first, so that an empty or unknown code does not stay linked to the previous stock.
    FStockItem.reset();
    // False asks for no auto-creation: a theme naming an unknown stock must not add an item to the
    // stock master.
    if (!FStockCode.empty()) FStockItem = StockItems().StockItem(FStockCode, false);
}

std::string TStockThemeItem::Id() const {
    const auto theme = Theme();
    const auto themes = theme ? theme->Themes() : nullptr;
    if (!themes) return FStockCode;
    return themes->Id() + "|" + theme->Id() + "|" + FStockCode;
}

double TStockThemeItem::ChangeRatePercnt() const {
    const auto stock = StockItem();
    return stock ? stock->ChangeRatePercnt() : 0;
}

uint64_t TStockThemeItem::MarketCaps() const {
    const auto stock = StockItem();
    return stock ? stock->MarketCap() : 0;
}

uint64_t TStockThemeItem::Volume() const {
    const auto stock = StockItem();
    return stock ? stock->Candle().V : 0;
}

void TStockThemeItem::FromJA(const TJson& AJA) {
    if (JA::Count(AJA) >= 1) SetStockCode(JA::S(AJA, 0));
    // Replacing the 0 set by the mark step is what keeps this item through the sweep, even when
    // its code did not change.
    FTimeStamp = Now();
}

// ---- loading -------------------------------------------------------------------------------------

// The mark-and-sweep steps that the loads of a theme and a group share.
struct TThemeLoader {
    // Time stamp 0 means "not seen in this load", so every child's FromJA has to set a fresh stamp
    // when it reads an entry.
    template <class L>
    static void Mark(const L& ALevel) {
        for (const auto& child : ALevel.FChildren.Copy()) child->SetTimeStamp(0);
    }
    // The child of AKey reads AEntry; one that ACreate makes for it joins the level afterwards.
    template <class L, class F>
    static void ReadChild(L& ALevel, const std::string& AKey, const TJson& AEntry, const F& ACreate) {
        // A key that occurs twice in one load finds the child made for the first entry. For themes
        // and groups the second reading marks and sweeps again, so the last entry decides the
        // members.
        auto child = ALevel.FChildren.Find(AKey);
        const bool created = !child;
        if (created) child = ACreate();
        child->FromJA(AEntry);
        // Joining after the reading means that an entry that throws leaves no half-read child in
        // the level.
        if (created) ALevel.Append(child);
    }
    // Removes the children that no entry of the load named.
    template <class L>
    static void Sweep(L& ALevel) {
        // Remove changes the child list, so the loop runs over a copy.
        for (const auto& child : ALevel.FChildren.Copy())
            if (child->TimeStamp() == 0) ALevel.Remove(child);
    }
};

// ---- TStockTheme ---------------------------------------------------------------------------------

TStockTheme::TStockTheme(const std::shared_ptr<TStockThemes>& AThemes, const std::string& AId)
    : FId(AId), FTimeStamp(Now()), FThemes(AThemes) {}

std::string TStockTheme::ThemesId() const {
    const auto themes = Themes();
    return themes ? themes->Id() : std::string();
}

// The time stamp and the figures are plain fields, so their accessors take the level's lock. It is
// recursive, which lets a load that holds it call them.
TDateTime TStockTheme::TimeStamp() const {
    TGuard g(FChildren.Lock());
    return FTimeStamp;
}

void TStockTheme::SetTimeStamp(TDateTime AValue) {
    TGuard g(FChildren.Lock());
    FTimeStamp = AValue;
}

double TStockTheme::ChangeRatePercnt() const {
    TGuard g(FChildren.Lock());
    return FChangeRatePercnt;
}

void TStockTheme::SetChangeRatePercnt(double AValue) {
    TGuard g(FChildren.Lock());
    FChangeRatePercnt = AValue;
}

uint64_t TStockTheme::MarketCaps() const {
    TGuard g(FChildren.Lock());
    return FMarketCaps;
}

void TStockTheme::SetMarketCaps(uint64_t AValue) {
    TGuard g(FChildren.Lock());
    FMarketCaps = AValue;
}

double TStockTheme::VolumeAvg() const {
    TGuard g(FChildren.Lock());
    return FVolumeAvg;
}

void TStockTheme::SetVolumeAvg(double AValue) {
    TGuard g(FChildren.Lock());
    FVolumeAvg = AValue;
}

// Without a group, or with a zero span, the size counts hundredths of a percent from -30: a rate
// of 2.5 gives 3251. Otherwise it is a percentage of the group's span. With a range of -2 to 4 and
// a rate of 1, span is 600 and pos is 500, giving 83. Adding the low bound twice keeps the lowest
// negative rate above zero: -2 gives pos 200 and size 33.
uint64_t TStockTheme::ChangeRatePercntForTreemap() const {
    const double rate = ChangeRatePercnt();
    int64_t v = Trunc64((rate + 30) * 100) + 1;
    if (const auto themes = Themes()) {
        const double low = std::fabs(themes->MinChangeRatePercnt());
        const int64_t span = Trunc64((low + themes->MaxChangeRatePercnt()) * 100);
        const int64_t pos = Trunc64((low * 2 + rate) * 100);
        if (span > 0) v = Trunc64(static_cast<double>(pos) / static_cast<double>(span) * 100);
    }
    return static_cast<uint64_t>(v);
}

TStockTheme::TItemPtr TStockTheme::Item(const std::string& AStockCode) const {
    return FChildren.Find(AStockCode);
}

int TStockTheme::Count() const {
    return FChildren.Count();
}

void TStockTheme::Iterate(const TIterator& AIter) const {
    if (AIter) FChildren.Walk(AIter);
}

// The child list does not check for duplicates, so the caller must have found the code absent
// first.
void TStockTheme::Append(const TItemPtr& AItem) {
    FChildren.Add(AItem->StockCode(), AItem);
    UpdateChanged();
}

void TStockTheme::Remove(const std::string& AStockCode) {
    Remove(Item(AStockCode));
}

void TStockTheme::Remove(const TItemPtr& AItem) {
    // Marking and stamping happen only if this very item was in the list; null, a second removal
    // or an item of another theme changes nothing.
    if (!AItem || !FChildren.Remove(AItem->StockCode(), AItem)) return;
    AItem->SetRemoved();
    UpdateChanged();
}

void TStockTheme::FromJA(const TJson& AJA) {
    // Leaving before the mark step matters: going on with no entries would sweep out all members.
    if (AJA.is_null()) return;
    // Held for the whole load, so other threads see no half-swept list; Append and Remove take it
    // again on the same thread.
    TGuard g(FChildren.Lock());
    TThemeLoader::Mark(*this);
    if (JA::Count(AJA) >= 2) {
        const TJson& stocks = JA::Arr(AJA, 1);
        // A line for every theme of every load, a few hundred a second while the server sends its
        // themes: the detailed level only.
        if (VerboseLog())
            MyDebug().DebugOutput("===>테마|Id=%s|%s", {FId, JsonExcerpt(stocks)}, false, true, "DEBUG2");
        for (const TJson& entry : stocks) {
            series::RequireArray(entry);
            // An empty entry has no stock code at position 0 to serve as a key.
            if (entry.empty()) continue;
            const std::string code = JA::S(entry, 0);
            TThemeLoader::ReadChild(*this, code, entry, [&] {
                return std::make_shared<TStockThemeItem>(shared_from_this(), code);
            });
        }
    }
    // This also runs when the entry has no stock list, which leaves the theme empty.
    TThemeLoader::Sweep(*this);
    // Needed even when no member came or went: the group's mark step set this stamp to 0, and its
    // sweep would drop the theme.
    FTimeStamp = Now();
}

// The sums are gathered without holding the theme's lock, which is taken only to store the
// results. Unlinked stocks read as 0 but still count in n: rates of 3, -1 and one unlinked stock
// average 2 / 3, about 0.67.
void TStockTheme::ExecuteCalc() {
    int n = 0;
    double rateSum = 0;
    uint64_t capSum = 0, volumeSum = 0;
    Iterate([&](const TItemPtr& AItem) {
        ++n;
        rateSum += AItem->ChangeRatePercnt();
        capSum += AItem->MarketCaps();
        volumeSum += AItem->Volume();
    });
    TGuard g(FChildren.Lock());
    // Without the test an empty theme would get 0 / 0, a NaN that would upset the group's sorting
    // and range.
    FChangeRatePercnt = n > 0 ? rateSum / n : 0;
    FVolumeAvg = n > 0 ? static_cast<double>(volumeSum) / n : 0;
    FMarketCaps = capSum;
}

void TStockTheme::UpdateChanged() {
    SetTimeStamp(Now());
    if (const auto themes = Themes()) themes->UpdateChanged();
}

void TStockTheme::SetRemoved() {
    FRemoved = true;
    // The child list is left filled; marking the members is what makes walks that already copied
    // them pass over them.
    for (const auto& item : FChildren.Copy()) item->SetRemoved();
}

// ---- TStockThemes --------------------------------------------------------------------------------

TStockThemes::TStockThemes(TStockThemesCore* AThemesCore, const std::string& AId, const std::string& AName,
                           TStockThemesType AThemesType)
    : FId(AId), FTimeStamp(Now()), FThemesCore(AThemesCore), FThemesType(AThemesType), FName(AName) {}

// Time stamp, type and name are guarded by the lock, while market caps and the rate range are
// atomics read without it.
TDateTime TStockThemes::TimeStamp() const {
    TGuard g(FChildren.Lock());
    return FTimeStamp;
}

void TStockThemes::SetTimeStamp(TDateTime AValue) {
    TGuard g(FChildren.Lock());
    FTimeStamp = AValue;
}

TStockThemesType TStockThemes::ThemesType() const {
    TGuard g(FChildren.Lock());
    return FThemesType;
}

void TStockThemes::SetThemesType(TStockThemesType AValue) {
    TGuard g(FChildren.Lock());
    FThemesType = AValue;
}

std::string TStockThemes::Name() const {
    TGuard g(FChildren.Lock());
    return FName;
}

void TStockThemes::SetName(const std::string& AValue) {
    TGuard g(FChildren.Lock());
    FName = AValue;
}

TStockThemes::TThemePtr TStockThemes::Item(const std::string& AId) const {
    return FChildren.Find(AId);
}

int TStockThemes::Count() const {
    return FChildren.Count();
}

void TStockThemes::Iterate(const TIterator& AIter) const {
    if (AIter) FChildren.Walk(AIter);
}

void TStockThemes::Iterate(const TIteratorEx& AIter, const TIterSort& ASortProc) const {
    if (!AIter) return;
    std::vector<TThemePtr> copy;
    {
        // Copying and sorting share one lock, so ASortProc runs with the lock held; AIter runs
        // after it is released.
        TGuard g(FChildren.Lock());
        copy = FChildren.Copy();
        if (ASortProc) TThemeChildList<TStockTheme>::SortCopy(copy, ASortProc);
    }
    int index = 0;
    for (const TThemePtr& theme : copy) {
        if (theme->IsRemoved()) continue;
        // The flag is new for each call, and a call that throws cannot end the walk even if it had
        // set it.
        bool stop = false;
        try {
            AIter(theme, index, stop);
        } catch (...) {
            continue;  // the next theme gets the same index
        }
        if (stop) break;
        ++index;
    }
}

void TStockThemes::Append(const TThemePtr& ATheme) {
    FChildren.Add(ATheme->Id(), ATheme);
    UpdateChanged();
}

void TStockThemes::Remove(const TThemePtr& AItem) {
    if (!AItem || !FChildren.Remove(AItem->Id(), AItem)) return;
    AItem->SetRemoved();
    UpdateChanged();
}

void TStockThemes::FromJA(const TJson& AJA) {
    if (AJA.is_null()) return;
    TGuard g(FChildren.Lock());
    TThemeLoader::Mark(*this);
    const size_t n = JA::Count(AJA);
    // A shorter entry keeps the name and type the group already has, but the sweep below still
    // removes all its themes.
    if (n >= 4) {
        FName = JA::S(AJA, 1);
        FThemesType = ThemesTypeAt(AJA, 2, FId);
        const TJson& themes = JA::Arr(AJA, 3);
        MyDebug().DebugOutput("테마|Id=%s|Name=%s|%s", {FId, FName, JsonExcerpt(themes)}, false, true,
                              "DEBUG2");
        for (const TJson& entry : themes) {
            series::RequireArray(entry);
            const std::string id = JA::S(entry, 0);
            TThemeLoader::ReadChild(*this, id, entry,
                                    [&] { return std::make_shared<TStockTheme>(shared_from_this(), id); });
        }
        // The sent figure lasts only until the next calculation, which replaces it with the sum
        // over the themes.
        if (n >= 5) FMarketCaps = JA::U64(AJA, 4);
    }
    TThemeLoader::Sweep(*this);
    FTimeStamp = Now();
}

void TStockThemes::ExecuteCalc() {
    // The start values lie far outside real rates, so the first theme sets both bounds; a group
    // without themes keeps them.
    double lowest = 2147483647.0, highest = -2147483647.0;
    Iterate([&](const TThemePtr& ATheme) {
        ATheme->ExecuteCalc();
        const double rate = ATheme->ChangeRatePercnt();
        lowest = std::min(lowest, rate);
        highest = std::max(highest, rate);
    });
    // Sorting must come after all rates are calculated and before ranking, since the second walk
    // hands out ranks in list order. Ranks start at 1, and equal rates still get different ranks.
    SortList();
    int rank = 0;
    uint64_t capSum = 0;
    Iterate([&](const TThemePtr& ATheme) {
        ATheme->SetRank(++rank);
        // Each theme brings its own sum, so a stock listed in two themes of the group counts
        // twice.
        capSum += ATheme->MarketCaps();
    });
    FMarketCaps = capSum;
    FMinChangeRatePercnt = lowest;
    FMaxChangeRatePercnt = highest;
}

void TStockThemes::SortList() {
    FChildren.Sort(CompareThemes);
}

void TStockThemes::UpdateChanged() {
    SetTimeStamp(Now());
}

void TStockThemes::SetRemoved() {
    FRemoved = true;
    // The root is reached by a raw pointer, so a group that outlives it must not keep the address.
    FThemesCore = nullptr;
    for (const auto& theme : FChildren.Copy()) theme->SetRemoved();
}

// ---- TStockThemesCore ----------------------------------------------------------------------------

TStockThemesCore::TStockThemesCore() {
    FSubscription = Subscribe<TMsgStockItemChange>(
        [this](const void*, const TMsgStockItemChange& AMessage) { DoMsgStockItemChange(AMessage); });
}

TStockThemesCore::~TStockThemesCore() {
    // The handler captures this object, so the subscription ends before the tree is taken down.
    FSubscription.Reset();
    Clear();
}

template <class M>
void TStockThemesCore::Send() {
    TMessageManager::DefaultManager().SendMessage<M>(this, M());
}

bool TStockThemesCore::FromJA(const TJson& AJA) {
    if (AJA.is_null()) return false;
    // Held to the end, so look-ups from other threads wait instead of finding the tree empty
    // between clearing and refilling. The messages are sent with it held too.
    TGuard g(FChildren.Lock());
    // The payload becomes a tree of its own first: a broken one must not cost the tree in use.
    TThemeChildList<TStockThemes> staged;
    try {
        series::RequireArray(AJA);
        for (const TJson& entry : AJA) {
            series::RequireArray(entry);
            const std::string id = JA::S(entry, 0);
            const std::string name = JA::S(entry, 1);
            const TStockThemesType type = EnumFromOrdinal<TStockThemesType>(JA::I64(entry, 2));
            TGroupPtr group = staged.Find(id);
            const bool created = !group;
            if (created) group = std::make_shared<TStockThemes>(this, id, name, type);
            group->FromJA(entry);
            if (created) staged.Add(id, group);
        }
    } catch (const std::exception& e) {
        // Marking the staged groups removed also detaches them from this root, while the tree in
        // use has not been touched.
        for (const auto& group : staged.Copy()) group->SetRemoved();
        LogException("TStockThemesCore.FromJA", e.what());
        return false;
    }
    // Sent while the old tree is still in place, so it can still be looked up at this point.
    Send<TMsgStockThemesClear>();
    Clear();
    for (const auto& group : staged.Copy()) FChildren.Add(group->Id(), group);
    // Calculation and counting come before the loaded message, so that its receivers find ranks,
    // averages and counts in place.
    ExecuteCalc();
    CalcStats();
    Send<TMsgStockThemesLoaded>();
    return true;
}

void TStockThemesCore::ExecuteCalc() {
    Iterate([](const TGroupPtr& AThemes) { AThemes->ExecuteCalc(); });
    Send<TMsgStockThemesCalculated>();
}

// Stocks are counted once per theme: themes of 3 and 2 stocks that share one give 5. Clear and
// Remove do not touch the counts, which stand until the next call.
void TStockThemesCore::CalcStats() {
    int groups = 0, themes = 0, stocks = 0;
    Iterate([&](const TGroupPtr& AThemes) {
        ++groups;
        AThemes->Iterate([&](const TStockThemes::TThemePtr& ATheme) {
            ++themes;
            stocks += ATheme->Count();
        });
    });
    FThemeGroupCount = groups;
    FThemeCount = themes;
    FThemeStockCount = stocks;
}

TStockThemesCore::TGroupPtr TStockThemesCore::Item(const std::string& AId) const {
    return FChildren.Find(AId);
}

std::string TStockThemesCore::StockThemesName(const std::string& AStockThemesId) const {
    const TGroupPtr group = Item(AStockThemesId);
    return group ? group->Name() : std::string();
}

void TStockThemesCore::Iterate(const TIterator& AIter) const {
    if (AIter) FChildren.Walk(AIter);
}

void TStockThemesCore::Clear() {
    // TakeAll empties the list in one locked step, and the groups are marked from the returned
    // list. No message is sent from here.
    for (const auto& group : FChildren.TakeAll()) group->SetRemoved();
}

void TStockThemesCore::Remove(const TGroupPtr& AItem) {
    if (AItem && FChildren.Remove(AItem->Id(), AItem)) AItem->SetRemoved();
}

// A stock may sit in several themes, so every theme of every group is asked to drop it. A theme
// that loses its last stock stays in the tree, and averages and ranks change only with the next
// calculation.
void TStockThemesCore::DoMsgStockItemChange(const TMsgStockItemChange& AMessage) {
    if (AMessage.ChangeType != icRemove) return;
    const std::string code = AMessage.StockItem ? AMessage.StockItem->StockCode() : std::string();
    Iterate([&code](const TGroupPtr& AThemes) {
        AThemes->Iterate([&code](const TStockThemes::TThemePtr& ATheme) { ATheme->Remove(code); });
    });
}

TStockThemesCore& StockThemesCore() {
    return ContextOwned<TStockThemesCore>();
}

}  // namespace varnok
