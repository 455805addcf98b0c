/*
 * Keeps an order book per stock, along with the account's deposit, chart containers and display
 * texts for two enums. THogaMan creates a book when a code is first asked for, and passes updates
 * down to the book and then to a single line. Each book owns its lines and offers them through
 * three lists of plain pointers: sell side, buy side and display order. Lines are created once and
 * then overwritten in place, so pointers to them hold as long as their book does.
 */
#include "broker/LibTypes.h"

#include <algorithm>

#include "foundation/OpenApiEvents.h"
#include "foundation/ProcessContext.h"

namespace varnok {

namespace {

// A text is tied to its status by position alone, so the order here must follow the enum's values.
const char* const kMarketStatusExTexts[] = {"미정",    "장 개장 전",      "장중",          "장후 동시호가",
                                            "장 마감", "시간외 종가매매", "시간외 단일가", "장종료"};

const char* const kVITypeTexts[] = {"해제", "정적", "동적", "정적&동적"};

}  // namespace

std::string TVITypeHelper::ToString(TVIType AValue) {
    return EnumText(AValue, kVITypeTexts);
}

// --- THogaLine

THogaLine::THogaLine(THogaLines* AHogaLines, std::string AItemCode, THogaLineType AHogaType, int AHogaIndex)
    : FHogaLines(AHogaLines), FItemCode(std::move(AItemCode)), FHogaType(AHogaType), FHogaIndex(AHogaIndex) {
    Clear();
}

void THogaLine::Clear() {
    // An emptied line counts as unchanged, even if it held figures before.
    FIsChanged = false;
    FData = THogaLineData{};
}

void THogaLine::Update(int64_t APrice, int64_t APriceChange, int64_t AVol, int64_t AVolChange) {
    // Compared before FData is overwritten. The flag covers the latest update only: sending the
    // same four figures twice sets it and then clears it.
    FIsChanged = FData.Price != APrice || FData.PriceChange != APriceChange || FData.Vol != AVol ||
                 FData.VolChange != AVolChange;
    FData = THogaLineData{APrice, APriceChange, AVol, AVolChange};
}

// --- THogaLines

THogaLines::THogaLines(std::string AItemCode, int AMaxHogaLines)
    : FMaxHogaLines(std::max(AMaxHogaLines, 0)), FItemCode(std::move(AItemCode)) {
    Data.ItemCode = FItemCode;
    // The line count was raised to at least 0 above, since a negative one would turn into a huge
    // size when Prepare reserves space.
    Prepare();
}

// Appends to all lists without emptying them, so it may run only once per book. The lines are
// allocated one by one, which keeps their addresses fixed while the owning vector grows.
void THogaLines::Prepare() {
    FLines.reserve(static_cast<size_t>(FMaxHogaLines) * 2);
    for (int i = 0; i < FMaxHogaLines; ++i) {
        FLines.push_back(std::make_unique<THogaLine>(this, FItemCode, THogaLineType::htSell, i));
        // Inserting at the front reverses the sell side for display. With 10 lines a side,
        // positions 0 to 9 show sell 9 down to sell 0, and positions 10 to 19 show buy 0 up to buy
        // 9.
        FDispHogaList.insert(FDispHogaList.begin(), FLines.back().get());
        FSellHogaList.push_back(FLines.back().get());
    }
    for (int i = 0; i < FMaxHogaLines; ++i) {
        FLines.push_back(std::make_unique<THogaLine>(this, FItemCode, THogaLineType::htBuy, i));
        FDispHogaList.push_back(FLines.back().get());
        FBuyHogaList.push_back(FLines.back().get());
    }
}

void THogaLines::Clear() {
    // Empties the figures but keeps the line objects, so pointers handed out earlier still work.
    for (auto& line : FLines) line->Clear();
}

const THogaLines::THogaList* THogaLines::HogaList(THogaLineType AHogaType) const {
    switch (AHogaType) {
        case THogaLineType::htSell:
            return &FSellHogaList;
        case THogaLineType::htBuy:
            return &FBuyHogaList;
        default:
            // Any type other than sell or buy has no list; HogaLine turns this into a null line.
            return nullptr;
    }
}

THogaLine* THogaLines::HogaLine(THogaLineType AHogaType, int AHogaIndex) const {
    const THogaList* list = HogaList(AHogaType);
    // The range is checked while the index is still signed, as a negative one would become a very
    // large number after the cast.
    if (!list || AHogaIndex < 0 || AHogaIndex >= static_cast<int>(list->size())) return nullptr;
    return (*list)[static_cast<size_t>(AHogaIndex)];
}

// Counts through both sides in display order: with 10 lines a side, 9 is the first sell line and
// 10 the first buy line.
THogaLine* THogaLines::DispHogaLine(int AHogaAbsIndex) const {
    if (AHogaAbsIndex < 0 || AHogaAbsIndex >= static_cast<int>(FDispHogaList.size())) return nullptr;
    return FDispHogaList[static_cast<size_t>(AHogaAbsIndex)];
}

THogaLine* THogaLines::Update(THogaLineType AHogaType, int AHogaIndex, int64_t APrice, int64_t APriceChange,
                              int64_t AVol, int64_t AVolChange) {
    THogaLine* line = HogaLine(AHogaType, AHogaIndex);
    // With an unknown side or an index out of range nothing is stored, and the caller learns of it
    // from the null result.
    if (line) line->Update(APrice, APriceChange, AVol, AVolChange);
    return line;
}

// --- THogaMan

THogaMan::THogaMan(int AMaxHogaLines) : FMaxHogaLines(AMaxHogaLines) {}

std::shared_ptr<THogaLines> THogaMan::HogaLines(const std::string& AItemCode) {
    if (AItemCode.empty()) return nullptr;
    // The lookup inserts an empty entry for a new code, which the next line fills. Merely asking
    // for a book therefore creates it, and the list and line getters below do so too.
    auto& book = FDic[AItemCode];
    if (!book) book = std::make_shared<THogaLines>(AItemCode, FMaxHogaLines);
    return book;
}

const THogaLines::THogaList* THogaMan::HogaList(const std::string& AItemCode, THogaLineType AHogaType) {
    const auto book = HogaLines(AItemCode);
    // The plain pointer outlives the local book variable because the map holds a reference to the
    // same book.
    return book ? book->HogaList(AHogaType) : nullptr;
}

THogaLine* THogaMan::HogaLine(const std::string& AItemCode, THogaLineType AHogaType, int AHogaIndex) {
    const auto book = HogaLines(AItemCode);
    return book ? book->HogaLine(AHogaType, AHogaIndex) : nullptr;
}

THogaLine* THogaMan::Update(const std::string& AItemCode, THogaLineType AHogaType, int AHogaIndex,
                            int64_t APrice, int64_t APriceChange, int64_t AVol, int64_t AVolChange) {
    const auto book = HogaLines(AItemCode);
    return book ? book->Update(AHogaType, AHogaIndex, APrice, APriceChange, AVol, AVolChange) : nullptr;
}

THogaMan& HogaMan() {
    // Built on the first call and shared by all callers, with 10 lines on each side of every book.
    static THogaMan man(10);
    return man;
}

// --- TOpenApiLibData

void TOpenApiLibData::SetDepositInfo(const TDepositInfo& AValue) {
    FDepositInfo = AValue;
    // Set after the copy, so a time supplied by the caller is replaced by the moment of storing.
    FDepositInfo.TimeStamp = Now();
}

// Announces the deposit it is given without storing it; storing is left to SetDepositInfo.
void TOpenApiLibData::PostDepositInfoEvent(const TDepositInfo& ADepositInfo) {
    OpenApiEvents().Post(this, TOpenApiEventType::etUpdate, ADepositInfo);
}

TOpenApiLibData& OpenApiLibData() {
    // Per context: a test's deposit never reaches the next test.
    return ContextOwned<TOpenApiLibData>();
}

// --- TChartList

TChartList TChartList::Create(TChartDataType AChartDataType, int AChartDuration, int ALength) {
    TChartList list;
    list.ChartDataType = AChartDataType;
    list.ChartDuration = AChartDuration;
    // The array starts at its full length with default elements, to be filled by index; appending
    // would put data behind them. A negative length gives an empty array.
    list.ChartArray.resize(static_cast<size_t>(std::max(ALength, 0)));
    return list;
}

std::string TMarketStatusExHelper::ToString(TMarketStatusEx AValue) {
    return EnumText(AValue, kMarketStatusExTexts);
}

}  // namespace varnok
