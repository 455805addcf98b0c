#include "datastore/StockThemes.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "datastore/DaySeries.h"
#include "datastore/StockItems.h"
#include "foundation/MyDebug.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/RecordUtil.h"

namespace varnok {

namespace {

using TGuard = std::lock_guard<std::recursive_mutex>;

// The copy of a child list that a walk goes over, without the children already removed.
template <class P>
std::vector<P> Copy(std::recursive_mutex& ALock, const std::vector<P>& AList) {
    TGuard g(ALock);
    return AList;
}

// Calls AIter for each child of the copy that is still in the tree; a failing callback is dropped.
template <class P, class F>
void Walk(const std::vector<P>& ACopy, const F& AIter) {
    for (const P& child : ACopy) {
        if (child->IsRemoved()) continue;
        try {
            AIter(child);
        } catch (...) {
            // the walk goes on with the next child
        }
    }
}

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
    if (!std::isfinite(AValue) || AValue >= 9.2e18 || AValue <= -9.2e18) return 0;
    return static_cast<int64_t>(AValue);
}

// UTF-16 code units of a UTF-8 text with the ASCII letters upper-cased; bytes that are no UTF-8 give
// U+FFFD.
std::u16string FoldedUtf16(const std::string& AText) {
    std::u16string result;
    result.reserve(AText.size());
    size_t i = 0;
    while (i < AText.size()) {
        const auto b = static_cast<unsigned char>(AText[i]);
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
            if (i + len > AText.size()) {
                cp = 0xFFFD;
                len = 1;
            } else {
                for (size_t k = 1; k < len; ++k) {
                    const auto c = static_cast<unsigned char>(AText[i + k]);
                    if ((c & 0xC0) != 0x80) {
                        cp = 0xFFFD;
                        len = k;
                        break;
                    }
                    cp = (cp << 6) | (c & 0x3F);
                }
            }
        }
        i += len;
        if (cp >= 'a' && cp <= 'z') cp = cp - 'a' + 'A';
        if (cp > 0x10FFFF) cp = 0xFFFD;
        if (cp >= 0x10000) {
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
    const double a = A->ChangeRatePercnt(), b = B->ChangeRatePercnt();
    if (!recordutil::SameValue(a, b)) return a > b ? -1 : 1;
    return FoldedUtf16(A->Id()).compare(FoldedUtf16(B->Id()));
}

}  // namespace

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

TStockThemesCore* TStockThemeItem::ThemesCore() const {
    const auto themes = Themes();
    return themes ? themes->ThemesCore() : nullptr;
}

void TStockThemeItem::SetStockCode(const std::string& AValue) {
    if (AValue == FStockCode) return;
    FStockCode = AValue;
    FStockItem.reset();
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
    FTimeStamp = Now();
}

// ---- TStockTheme ---------------------------------------------------------------------------------

TStockTheme::TStockTheme(const std::shared_ptr<TStockThemes>& AThemes, const std::string& AId)
    : FId(AId), FTimeStamp(Now()), FThemes(AThemes) {}

std::string TStockTheme::ThemesId() const {
    const auto themes = Themes();
    return themes ? themes->Id() : std::string();
}

TDateTime TStockTheme::TimeStamp() const {
    TGuard g(FLock);
    return FTimeStamp;
}

void TStockTheme::SetTimeStamp(TDateTime AValue) {
    TGuard g(FLock);
    FTimeStamp = AValue;
}

double TStockTheme::ChangeRatePercnt() const {
    TGuard g(FLock);
    return FChangeRatePercnt;
}

void TStockTheme::SetChangeRatePercnt(double AValue) {
    TGuard g(FLock);
    FChangeRatePercnt = AValue;
}

uint64_t TStockTheme::MarketCaps() const {
    TGuard g(FLock);
    return FMarketCaps;
}

void TStockTheme::SetMarketCaps(uint64_t AValue) {
    TGuard g(FLock);
    FMarketCaps = AValue;
}

double TStockTheme::VolumeAvg() const {
    TGuard g(FLock);
    return FVolumeAvg;
}

void TStockTheme::SetVolumeAvg(double AValue) {
    TGuard g(FLock);
    FVolumeAvg = AValue;
}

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
    TGuard g(FLock);
    const auto it = FDic.find(AStockCode);
    return it == FDic.end() ? nullptr : it->second;
}

int TStockTheme::Count() const {
    TGuard g(FLock);
    return static_cast<int>(FList.size());
}

void TStockTheme::Iterate(const TIterator& AIter) const {
    if (AIter) Walk(Copy(FLock, FList), AIter);
}

void TStockTheme::Append(const TItemPtr& AItem) {
    {
        TGuard g(FLock);
        FList.push_back(AItem);
        FDic[AItem->StockCode()] = AItem;
    }
    UpdateChanged();
}

void TStockTheme::Remove(const std::string& AStockCode) {
    if (const TItemPtr item = Item(AStockCode)) Remove(item);
}

void TStockTheme::Remove(const TItemPtr& AItem) {
    if (!AItem) return;
    {
        TGuard g(FLock);
        const auto it = std::find(FList.begin(), FList.end(), AItem);
        if (it == FList.end()) return;
        FList.erase(it);
        const auto d = FDic.find(AItem->StockCode());
        if (d != FDic.end() && d->second == AItem) FDic.erase(d);
        AItem->SetRemoved();
    }
    UpdateChanged();
}

void TStockTheme::FromJA(const TJson& AJA) {
    if (AJA.is_null()) return;
    TGuard g(FLock);
    for (const auto& item : FList) item->SetTimeStamp(0);
    if (JA::Count(AJA) >= 2) {
        const TJson& stocks = JA::Arr(AJA, 1);
        MyDebug().DebugOutput("===>테마|Id=%s|%s", {FId, JsonToText(stocks)}, false, true, "DEBUG2");
        for (const TJson& entry : stocks) {
            series::RequireArray(entry);
            if (entry.empty()) continue;
            const std::string code = JA::S(entry, 0);
            TItemPtr item = Item(code);
            const bool created = !item;
            if (created) item = std::make_shared<TStockThemeItem>(shared_from_this(), code);
            item->FromJA(entry);
            if (created) Append(item);
        }
    }
    for (const auto& item : std::vector<TItemPtr>(FList))
        if (item->TimeStamp() == 0) Remove(item);
    FTimeStamp = Now();
}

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
    TGuard g(FLock);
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
    for (const auto& item : Copy(FLock, FList)) item->SetRemoved();
}

// ---- TStockThemes --------------------------------------------------------------------------------

TStockThemes::TStockThemes(TStockThemesCore* AThemesCore, const std::string& AId, const std::string& AName,
                           TStockThemesType AThemesType)
    : FId(AId), FTimeStamp(Now()), FThemesCore(AThemesCore), FThemesType(AThemesType), FName(AName) {}

TDateTime TStockThemes::TimeStamp() const {
    TGuard g(FLock);
    return FTimeStamp;
}

void TStockThemes::SetTimeStamp(TDateTime AValue) {
    TGuard g(FLock);
    FTimeStamp = AValue;
}

TStockThemesType TStockThemes::ThemesType() const {
    TGuard g(FLock);
    return FThemesType;
}

void TStockThemes::SetThemesType(TStockThemesType AValue) {
    TGuard g(FLock);
    FThemesType = AValue;
}

std::string TStockThemes::Name() const {
    TGuard g(FLock);
    return FName;
}

void TStockThemes::SetName(const std::string& AValue) {
    TGuard g(FLock);
    FName = AValue;
}

TStockThemes::TThemePtr TStockThemes::Item(const std::string& AId) const {
    TGuard g(FLock);
    const auto it = FDic.find(AId);
    return it == FDic.end() ? nullptr : it->second;
}

int TStockThemes::Count() const {
    TGuard g(FLock);
    return static_cast<int>(FList.size());
}

void TStockThemes::Iterate(const TIterator& AIter) const {
    if (AIter) Walk(Copy(FLock, FList), AIter);
}

void TStockThemes::Iterate(const TIteratorEx& AIter, const TIterSort& ASortProc) const {
    if (!AIter) return;
    std::vector<TThemePtr> copy;
    {
        TGuard g(FLock);
        copy = FList;
        if (ASortProc)
            std::stable_sort(copy.begin(), copy.end(),
                             [&ASortProc](const TThemePtr& A, const TThemePtr& B) { return ASortProc(A, B) < 0; });
    }
    int index = 0;
    for (const TThemePtr& theme : copy) {
        if (theme->IsRemoved()) continue;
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
    {
        TGuard g(FLock);
        FList.push_back(ATheme);
        FDic[ATheme->Id()] = ATheme;
    }
    UpdateChanged();
}

void TStockThemes::Remove(const TThemePtr& AItem) {
    if (!AItem) return;
    {
        TGuard g(FLock);
        const auto it = std::find(FList.begin(), FList.end(), AItem);
        if (it == FList.end()) return;
        FList.erase(it);
        const auto d = FDic.find(AItem->Id());
        if (d != FDic.end() && d->second == AItem) FDic.erase(d);
        AItem->SetRemoved();
    }
    UpdateChanged();
}

void TStockThemes::FromJA(const TJson& AJA) {
    if (AJA.is_null()) return;
    TGuard g(FLock);
    for (const auto& theme : FList) theme->SetTimeStamp(0);
    const size_t n = JA::Count(AJA);
    if (n >= 4) {
        FName = JA::S(AJA, 1);
        FThemesType = ThemesTypeAt(AJA, 2, FId);
        const TJson& themes = JA::Arr(AJA, 3);
        MyDebug().DebugOutput("테마|Id=%s|Name=%s|%s", {FId, FName, JsonToText(themes)}, false, true, "DEBUG2");
        for (const TJson& entry : themes) {
            series::RequireArray(entry);
            const std::string id = JA::S(entry, 0);
            TThemePtr theme = Item(id);
            const bool created = !theme;
            if (created) theme = std::make_shared<TStockTheme>(shared_from_this(), id);
            theme->FromJA(entry);
            if (created) Append(theme);
        }
        if (n >= 5) FMarketCaps = JA::U64(AJA, 4);
    }
    for (const auto& theme : std::vector<TThemePtr>(FList))
        if (theme->TimeStamp() == 0) Remove(theme);
    FTimeStamp = Now();
}

void TStockThemes::ExecuteCalc() {
    double lowest = 2147483647.0, highest = -2147483647.0;
    Iterate([&](const TThemePtr& ATheme) {
        ATheme->ExecuteCalc();
        const double rate = ATheme->ChangeRatePercnt();
        lowest = std::min(lowest, rate);
        highest = std::max(highest, rate);
    });
    SortList();
    int rank = 0;
    uint64_t capSum = 0;
    Iterate([&](const TThemePtr& ATheme) {
        ATheme->SetRank(++rank);
        capSum += ATheme->MarketCaps();
    });
    FMarketCaps = capSum;
    FMinChangeRatePercnt = lowest;
    FMaxChangeRatePercnt = highest;
}

void TStockThemes::SortList() {
    TGuard g(FLock);
    // A merge sort stays inside the list even where equal-within-resolution rates compare
    // inconsistently.
    std::stable_sort(FList.begin(), FList.end(),
                     [](const TThemePtr& A, const TThemePtr& B) { return CompareThemes(A, B) < 0; });
}

void TStockThemes::UpdateChanged() {
    SetTimeStamp(Now());
}

void TStockThemes::SetRemoved() {
    FRemoved = true;
    FThemesCore = nullptr;
    for (const auto& theme : Copy(FLock, FList)) theme->SetRemoved();
}

// ---- TStockThemesCore ----------------------------------------------------------------------------

TStockThemesCore::TStockThemesCore() {
    FSubscription = Subscribe<TMsgStockItemChange>(
        [this](const void*, const TMsgStockItemChange& AMessage) { DoMsgStockItemChange(AMessage); });
}

TStockThemesCore::~TStockThemesCore() {
    FSubscription.Reset();
    TGuard g(FLock);
    for (const auto& group : FList) group->SetRemoved();
    FList.clear();
    FDic.clear();
}

template <class M>
void TStockThemesCore::Send() {
    TMessageManager::DefaultManager().SendMessage<M>(this, M());
}

bool TStockThemesCore::FromJA(const TJson& AJA) {
    if (AJA.is_null()) return false;
    TGuard g(FLock);
    // The payload becomes a tree of its own first: a broken one must not cost the tree in use.
    std::vector<TGroupPtr> list;
    std::unordered_map<std::string, TGroupPtr> dic;
    try {
        series::RequireArray(AJA);
        for (const TJson& entry : AJA) {
            series::RequireArray(entry);
            const std::string id = JA::S(entry, 0);
            const std::string name = JA::S(entry, 1);
            const TStockThemesType type = EnumFromOrdinal<TStockThemesType>(JA::I64(entry, 2));
            const auto found = dic.find(id);
            const TGroupPtr group = found != dic.end() ? found->second
                                                       : std::make_shared<TStockThemes>(this, id, name, type);
            group->FromJA(entry);
            if (found == dic.end()) {
                list.push_back(group);
                dic[id] = group;
            }
        }
    } catch (const std::exception& e) {
        for (const auto& group : list) group->SetRemoved();
        LogException("TStockThemesCore.FromJA", e.what());
        return false;
    }
    Send<TMsgStockThemesClear>();
    Clear();
    FList = std::move(list);
    FDic = std::move(dic);
    ExecuteCalc();
    CalcStats();
    Send<TMsgStockThemesLoaded>();
    return true;
}

void TStockThemesCore::ExecuteCalc() {
    Iterate([](const TGroupPtr& AThemes) { AThemes->ExecuteCalc(); });
    Send<TMsgStockThemesCalculated>();
}

void TStockThemesCore::CalcStats() {
    int groups = 0, themes = 0, stocks = 0;
    Iterate([&](const TGroupPtr& AThemes) {
        ++groups;
        AThemes->Iterate([&](const TStockThemes::TThemePtr& ATheme) {
            ++themes;
            ATheme->Iterate([&](const TStockTheme::TItemPtr&) { ++stocks; });
        });
    });
    FThemeGroupCount = groups;
    FThemeCount = themes;
    FThemeStockCount = stocks;
}

TStockThemesCore::TGroupPtr TStockThemesCore::Item(const std::string& AId) const {
    TGuard g(FLock);
    const auto it = FDic.find(AId);
    return it == FDic.end() ? nullptr : it->second;
}

std::string TStockThemesCore::StockThemesName(const std::string& AStockThemesId) const {
    const TGroupPtr group = Item(AStockThemesId);
    return group ? group->Name() : std::string();
}

void TStockThemesCore::Iterate(const TIterator& AIter) const {
    if (AIter) Walk(Copy(FLock, FList), AIter);
}

void TStockThemesCore::Clear() {
    TGuard g(FLock);
    std::vector<TGroupPtr> old;
    old.swap(FList);
    FDic.clear();
    for (const auto& group : old) group->SetRemoved();
}

void TStockThemesCore::Remove(const TGroupPtr& AItem) {
    if (!AItem) return;
    TGuard g(FLock);
    const auto it = std::find(FList.begin(), FList.end(), AItem);
    if (it == FList.end()) return;
    FList.erase(it);
    const auto d = FDic.find(AItem->Id());
    if (d != FDic.end() && d->second == AItem) FDic.erase(d);
    AItem->SetRemoved();
}

void TStockThemesCore::DoMsgStockItemChange(const TMsgStockItemChange& AMessage) {
    if (AMessage.ChangeType != icRemove) return;
    const std::string code = AMessage.StockItem ? AMessage.StockItem->StockCode() : std::string();
    Iterate([&code](const TGroupPtr& AThemes) {
        AThemes->Iterate([&code](const TStockThemes::TThemePtr& ATheme) { ATheme->Remove(code); });
    });
}

TStockThemesCore& StockThemesCore() {
    static TStockThemesCore core;
    return core;
}

}  // namespace varnok
