/*
 * Routes numbered command frames to the code that stores their data and tells the windows. Plain
 * commands and channel publishes enter by separate methods, each with its own table, and share one
 * dispatch step that runs the handler and logs what it throws. A typical handler checks the shape
 * of the data array, reads its elements, changes a process-wide store and then sends a message or
 * writes a log line. The numbered data sets take one more step, through a second table that maps a
 * data id to functions made from templates over the store accessors. What concerns the session
 * itself, such as the login answer, leaves through the Hooks.
 */
#include "sessions/DataDispatch.h"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "datastore/BlackList.h"
#include "datastore/CorpPerfItems.h"
#include "datastore/DailySPItems.h"
#include "datastore/DataItems.h"
#include "datastore/DataSetKit.h"
#include "datastore/DayMAItems.h"
#include "datastore/HPriceItems.h"
#include "datastore/IndexChartItems.h"
#include "datastore/LogicItems.h"
#include "datastore/SPDetailItems.h"
#include "datastore/SPItems.h"
#include "datastore/StockItem.h"
#include "datastore/StockItems.h"
#include "datastore/StockThemes.h"
#include "datastore/WhiteCL.h"
#include "foundation/ClientCoreShared.h"
#include "foundation/DataTypes.h"
#include "foundation/DataTypesSP.h"
#include "foundation/EnumOrdinal.h"
#include "foundation/Format.h"
#include "foundation/GlobalData.h"
#include "foundation/JsonUtil.h"
#include "foundation/LogDetail.h"
#include "foundation/LoginTypes.h"
#include "foundation/MessageManager.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"
#include "foundation/ProtocolMessages.h"
#include "foundation/Utils.h"
#include "itemlists/CompanyInfoLists.h"
#include "itemlists/ExpertLists.h"
#include "itemlists/IndexChartLists.h"
#include "itemlists/ItemArrays.h"
#include "itemlists/KWFilterLists.h"
#include "itemlists/LazarusLists.h"
#include "itemlists/MarketFactLists.h"
#include "itemlists/PickLists.h"
#include "sessions/Protocols.h"

namespace varnok {

namespace {

// A data array that its command cannot be read from: the command is dropped and logged.
class EMalformedData : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Whether there is a data array to read: false for a missing one (nothing to do). Another kind than an
// array, or fewer than ACount elements, raises EMalformedData.
bool HasData(const TJson& ADataJA, size_t ACount) {
    // Null is tested before the kind, so a frame without data ends the handler quietly, while a
    // string or an object in its place is raised and logged. A count of 0 asks only for an array:
    // an empty one passes and reaches the store as an empty list.
    if (ADataJA.is_null()) return false;
    if (!ADataJA.is_array())
        throw EMalformedData(std::string("data is ") + ADataJA.type_name() + ", not an array");
    if (ADataJA.size() < ACount)
        throw EMalformedData(Format("data array of %d elements, %d needed: %s",
                                    {ADataJA.size(), ACount, JsonExcerpt(ADataJA)}));
    return true;
}

// The nested array at AIndex with at least ACount elements; EMalformedData otherwise.
const TJson& NestedArray(const TJson& ADataJA, size_t AIndex, size_t ACount) {
    // A null element is refused here, unlike a null data array in HasData: by the time a handler
    // asks for a nested array, the command is known to need one. The reference belongs to the
    // frame's own JSON and must not be kept after the handler returns.
    const TJson& nested = JA::At(ADataJA, AIndex);
    if (!nested.is_array())
        throw EMalformedData(Format("element %d is %s, not an array", {AIndex, nested.type_name()}));
    if (nested.size() < ACount)
        throw EMalformedData(Format("element %d holds %d elements, %d needed: %s",
                                    {AIndex, nested.size(), ACount, JsonExcerpt(nested)}));
    return nested;
}

// The free form serves the functions of the data-id table, which get the sender as an argument and
// have no dispatch object whose Send they could call.
void SendAs(const void* ASender, const auto& AMessage) {
    TMessageManager::DefaultManager().SendMessage(ASender, AMessage);
}

// ---- the data-id table ----------------------------------------------------------------------------

// 192: the whole list. 196: one change (the change type already checked). 198: one item.
using TItemsProc = std::function<void(int ADataId, const TJson& AItemsJA)>;
using TChangeProc = std::function<void(int ADataId, const std::string& AItemId, TItemChangeType AChangeType,
                                       const TJson& AItemJA)>;
using TItemProc = std::function<void(const void* ASender, int ADataId, const std::string& AItemId,
                                     const TJson& AItemJA, int32_t AExtraI)>;

// What each of the three commands does with a data id; an empty entry ignores it.
struct TDataIdRow {
    // The three commands treat an empty function differently: the whole list (192) and the single
    // item (198) then go to ClientCoreShared(), while a change (196) is dropped.
    TItemsProc Items;
    TChangeProc Change;
    TItemProc Item;
};

// The record of an item array, refused when it has no key (an array too short for the record).
template <class S>
auto KeyedRecord(const S& AStore, const TJson& AItemJA) {
    // The key can only be judged after the conversion, because the store decides which field of
    // the record it is. Raising here keeps a record with an empty key from being stored; Dispatch
    // logs the excerpt and goes on with the next frame.
    auto data = AStore.ItemFromJA(AItemJA);
    if (AStore.ItemKey(data).empty())
        throw EMalformedData(AStore.ClassName() + ": item array without key: " + JsonExcerpt(AItemJA));
    return data;
}

// The record of one stock's series that a screen asked for (198). An empty item array is the server's
// answer for a stock without values: that stock's empty record (its code the item id), nothing without
// an item id.
template <class S>
auto ReceivedRecord(const S& AStore, const std::string& AItemId, const TJson& AItemJA)
    -> std::optional<std::decay_t<decltype(AStore.ItemFromJA(AItemJA))>> {
    // Only a truly empty array means "no values". Null or any other kind goes on to KeyedRecord
    // with the filled arrays and is refused there if it yields no key. For item id "005930" and
    // [], the result is a record holding just that code, which the screen gets as its answer
    // instead of waiting on.
    if (!AItemJA.is_array() || !AItemJA.empty()) return KeyedRecord(AStore, AItemJA);
    if (AItemId.empty()) return std::nullopt;
    std::decay_t<decltype(AStore.ItemFromJA(AItemJA))> data{};
    // The record types spell their code field in two ways, and the choice is made at compile time.
    // A new record type with neither spelling fails to build at the else branch.
    if constexpr (requires { data.StockCode; })
        data.StockCode = AItemId;
    else
        data.FStockCode = AItemId;
    return data;
}

template <auto AAccessor>
TItemsProc Replace() {
    // The accessor is called when a frame arrives, not when the table is built. So building the
    // table touches no store, and the table holds no reference to one.
    return [](int, const TJson& AItemsJA) { AAccessor().FromJA(AItemsJA); };
}

// Adds or updates by the record read from the item array; removes by the item id without reading it.
template <auto AAccessor>
TChangeProc AddRemove() {
    // Add and update take the same path, so an update for an item the store does not hold puts it
    // in. The key then comes from the record itself; AItemId is used for the removal alone and is
    // not compared with the record's key.
    return [](int, const std::string& AItemId, TItemChangeType AChangeType, const TJson& AItemJA) {
        auto& store = AAccessor();
        if (AChangeType == icRemove)
            store.Remove(AItemId);
        else
            store.AddOrUpdate(KeyedRecord(store, AItemJA));
    };
}

template <auto AAccessor>
TChangeProc Change() {
    // Unlike AddRemove, this hands the list the raw item array together with the change type and
    // leaves the reading to it. Note the changed argument order: the change type comes first and
    // the item id last.
    return [](int, const std::string& AItemId, TItemChangeType AChangeType, const TJson& AItemJA) {
        AAccessor().ProcessItemChange(AChangeType, AItemJA, AItemId);
    };
}

// Stored and announced as updated even when nothing in it changed.
template <auto AAccessor>
TItemProc Item() {
    return [](const void*, int, const std::string&, const TJson& AItemJA, int32_t) {
        AAccessor().ProcessItem(AItemJA, true);
    };
}

// A whole series of one stock that a screen asked for: stored, then told by AAnnounce (sender, store,
// record, extra value).
template <auto AAccessor, class TAnnounce>
TItemProc ReceivedSeries(TAnnounce AAnnounce) {
    // The returned function keeps only AAnnounce and finds the store anew on each call. The record
    // is stored before it is announced, so a window that reads the store on the message finds the
    // new series there. No record (an empty array without an item id) means neither a store change
    // nor a message.
    return [AAnnounce](const void* ASender, int, const std::string& AItemId, const TJson& AItemJA,
                       int32_t AExtraI) {
        auto& store = AAccessor();
        const auto data = ReceivedRecord(store, AItemId, AItemJA);
        if (!data) return;
        store.AddOrUpdate(*data);
        AAnnounce(ASender, store, *data, AExtraI);
    };
}

// Told with a message that carries the stock code.
template <auto AAccessor, class TMsg>
TItemProc StockItemReceived(const char* AFormat, const char* ATag) {
    // The format and the tag are kept as bare pointers in functions that live as long as the
    // static table, so both must point at text that lasts as long. The callers pass string
    // literals.
    return ReceivedSeries<AAccessor>(
        [AFormat, ATag](const void* ASender, const auto& AStore, const auto& AData, int32_t AExtraI) {
            SendAs(ASender, TMsg(AData.FStockCode));
            MyDebug().DebugOutput(AFormat, {AStore.Count(), AExtraI}, true, true, ATag);
        });
}

// Told with a message that carries the whole record.
template <auto AAccessor, class TMsg>
TItemProc SeriesReceived(const char* AFormat, const char* ATag) {
    // This message carries the record itself, so a window need not look it up in the store. For a
    // stock without values the message still goes out, with an empty record under that code, and
    // the log line shows a count of 0.
    return ReceivedSeries<AAccessor>([AFormat, ATag](const void* ASender, const auto&, const auto& AData,
                                                     int32_t AExtraI) {
        SendAs(ASender, TMsg(AData));
        MyDebug().DebugOutput(
            AFormat, {AData.StockCode, StockItems().StockName(AData.StockCode), AData.Arrays.size(), AExtraI},
            true, true, ATag);
    });
}

// "change" of the results-capture lists, each change logged first at the detailed level of the log.
template <auto AAccessor>
TChangeProc LoggedChange() {
    // The log line is written before the change is applied, so a change that the list refuses by
    // raising is still found in the log. The level is tested first, which spares cutting an
    // excerpt for every change when the detailed level is off.
    return [](int ADataId, const std::string& AItemId, TItemChangeType AChangeType, const TJson& AItemJA) {
        if (VerboseLog())
            MyDebug().DebugOutput("======> 데이터 수신|Item|DataId=%d|DataName=%s|ItemId=%s|ChangeType=%d|%s",
                                  {ADataId, "", AItemId, AChangeType, JsonExcerpt(AItemJA)}, true, true,
                                  "범용데이터");
        AAccessor().ProcessItemChange(AChangeType, AItemJA, AItemId);
    };
}

// Leaving out AItem gives the row an empty function, and a single item (198) of that data id then
// goes to ClientCoreShared(). An empty brace in one of the first two places works the same way for
// its command.
TDataIdRow Standard(TItemsProc AItems, TChangeProc AChange, TItemProc AItem = {}) {
    return TDataIdRow{std::move(AItems), std::move(AChange), std::move(AItem)};
}

// "replace, change, item": the rows of most lists of the server-fed family.
template <auto AAccessor>
TDataIdRow ListRow() {
    return Standard(Replace<AAccessor>(), Change<AAccessor>(), Item<AAccessor>());
}

// Data ids are numbered apart from the commands: data id 24 is a row here, while command 24 is a
// change of the stock master. To add a list, give it a row here and an entry in DataIdName;
// without the latter its name is shown as "data" and the number.
std::unordered_map<int, TDataIdRow> BuildDataIdTable() {
    std::unordered_map<int, TDataIdRow> t;
    t[15] = Standard(Replace<&VolRankLogicItems>(), {});
    t[16] = Standard(Replace<&DailySPItems>(), AddRemove<&DailySPItems>(),
                     StockItemReceived<&DailySPItems, TMsgStockDailySPReceived>(
                         "======> 일별수급|수신완료|Count=%d|ExtraI=%d", "일별수급_ITEM"));
    t[22] = Standard(Replace<&StockScoreTotalItems>(), AddRemove<&StockScoreTotalItems>());
    t[24] = Standard(Replace<&StockScoreChartItems>(), AddRemove<&StockScoreChartItems>());
    t[26] = Standard(Replace<&StockScoreSPItems>(), AddRemove<&StockScoreSPItems>());
    t[28] = Standard(Replace<&StockScoreChangeItems>(), AddRemove<&StockScoreChangeItems>());
    t[30] = Standard(Replace<&TopSPItemsFK>(), Change<&TopSPItemsFK>());
    t[32] = Standard(Replace<&TopSPItemsF>(), Change<&TopSPItemsF>());
    t[34] = Standard(Replace<&TopSPItemsK>(), Change<&TopSPItemsK>());
    t[39] = Standard(Replace<&CorpPerfItemsYear>(), AddRemove<&CorpPerfItemsYear>(),
                     StockItemReceived<&CorpPerfItemsYear, TMsgCorpPerfYrItemReceived>(
                         "======> 기업실적(연간)|수신완료|Count=%d|ExtraI=%d", "기업실적(연간)_ITEM"));
    t[40] = Standard(Replace<&CorpPerfItemsQuarter>(), AddRemove<&CorpPerfItemsQuarter>(),
                     StockItemReceived<&CorpPerfItemsQuarter, TMsgCorpPerfQtItemReceived>(
                         "======> 기업실적(분기)|수신완료|Count=%d|ExtraI=%d", "기업실적(분기)_ITEM"));
    t[60] = Standard(Replace<&ExpertItems>(), AddRemove<&ExpertItems>());
    // The whole list has no function here, so 192 with this id goes on to ClientCoreShared(),
    // while single changes are applied to the store directly.
    t[66] = Standard({}, AddRemove<&StockCompItems>());
    t[80] = Standard(Replace<&CompositeIndexChartItemsKospi>(), AddRemove<&CompositeIndexChartItemsKospi>());
    t[82] =
        Standard(Replace<&CompositeIndexChartItemsKosdaq>(), AddRemove<&CompositeIndexChartItemsKosdaq>());
    t[90] = Standard(Replace<&CompositeIndexItems>(), [](int ADataId, const std::string& AItemId,
                                                         TItemChangeType AChangeType, const TJson& AItemJA) {
        // Every quote of every sector index, a thousand and more a second at market rate: the
        // detailed level only, like the other per-change lines.
        if (AChangeType != icRemove && VerboseLog())
            MyDebug().DebugOutput("업종지수|%s", {JsonExcerpt(AItemJA)}, true, true, "업종지수");
        // The store step is AddRemove's own, made on the spot and called at once. It stands
        // outside the log condition, so removals and quotes at the normal log level are applied as
        // well.
        AddRemove<&CompositeIndexItems>()(ADataId, AItemId, AChangeType, AItemJA);
    });
    // This series and the next come one stock at a time, when a screen has asked. They have
    // neither a whole list nor changes: 192 falls through to ClientCoreShared(), 196 is dropped,
    // and later values arrive through ProcessDataItemNewestValue.
    t[100] = Standard({}, {},
                      SeriesReceived<&SPDetailItems, TMsgSPDetailReceived>(
                          "======> 상세수급|수신|%s|%s|DataCount=%d|ExtraI=%d", "기업실적(분기)_ITEM"));
    t[102] = Standard({}, {},
                      SeriesReceived<&ExtChartItems, TMsgExtChartItemReceived>(
                          "======> 기타차트|수신|%s|%s|DataCount=%d|ExtraI=%d", "기타차트"));
    t[106] = Standard(Replace<&PcAdItems>(), AddRemove<&PcAdItems>());
    t[108] = Standard(Replace<&UpjongItems>(), Change<&UpjongItems>());
    // One row serves eight data ids. Its functions tell the lists apart by the data id they are
    // given, so the row itself must hold nothing that belongs to one id.
    const TDataIdRow highs = Standard(
        [](int ADataId, const TJson& AItemsJA) {
            if (const auto list = HPriceItemsCore().Items(ADataId)) list->FromJA(AItemsJA);
        },
        [](int ADataId, const std::string& AItemId, TItemChangeType AChangeType, const TJson& AItemJA) {
            HPriceItemsCore().ProcessItemChange(ADataId, AChangeType, AItemJA, AItemId);
        });
    // Both ends count: 110 and 117 each get a copy of the row. DataIdName tests the same range and
    // has to change with it.
    for (int id = 110; id <= 117; ++id) t[id] = highs;
    t[120] = Standard(Replace<&DailyJisuSPItems>(), Change<&DailyJisuSPItems>());
    t[136] = Standard(Replace<&SearchKeywordHistoryItems>(), Change<&SearchKeywordHistoryItems>());
    t[140] = Standard(Replace<&TopDeclineStockItems>(), Change<&TopDeclineStockItems>());
    t[142] = ListRow<&ExecutivesItems>();
    t[144] = ListRow<&MajorStockHolderItems>();
    t[150] = Standard(Replace<&PerfGoldLogicItems>(), LoggedChange<&PerfGoldLogicItems>(),
                      Item<&PerfGoldLogicItems>());
    t[152] = Standard(Replace<&PFTurnAroundLogicItems>(), LoggedChange<&PFTurnAroundLogicItems>(),
                      Item<&PFTurnAroundLogicItems>());
    t[154] = ListRow<&TopBizProfitsItems>();
    t[156] = ListRow<&RealtimeVIItems>();
    t[160] = ListRow<&TopMarketCapItemsAll>();
    t[162] = ListRow<&TopMarketCapItemsKospi>();
    t[164] = ListRow<&TopMarketCapItemsKosdaq>();
    t[200] = ListRow<&TodayCompIndexItems>();
    t[202] = ListRow<&StockIndexDataItemsKospi>();
    t[204] = ListRow<&StockIndexDataItemsKosdaq>();
    t[226] = ListRow<&TotalPickUpItems>();
    t[228] = ListRow<&LazarusItems>();
    t[230] = ListRow<&LazarusHistoryItems>();
    // The whole list is sorted once after loading. FromJA has to come first, since SortEx works on
    // what it has just put in. A later change goes to ProcessItemChange without a sort from here.
    t[232] = Standard(
        [](int, const TJson& AItemsJA) {
            IndexSPMChartItemsKospi().FromJA(AItemsJA);
            IndexSPMChartItemsKospi().SortEx();
        },
        Change<&IndexSPMChartItemsKospi>(), Item<&IndexSPMChartItemsKospi>());
    t[234] = Standard(
        [](int, const TJson& AItemsJA) {
            IndexSPMChartItemsKosdaq().FromJA(AItemsJA);
            IndexSPMChartItemsKosdaq().SortEx();
        },
        Change<&IndexSPMChartItemsKosdaq>(), Item<&IndexSPMChartItemsKosdaq>());
    t[236] = ListRow<&IndexSPSimpleItems>();
    t[240] = ListRow<&KWFilterItems>();
    t[242] = ListRow<&KWFilterStockItems>();
    // Here the sort follows each single change instead of the whole list, the reverse of 232 and
    // 234. It runs after ProcessItemChange, so that an entry just added is sorted with the rest.
    t[510] = Standard(
        Replace<&MChartDataItemsKospi>(),
        [](int, const std::string& AItemId, TItemChangeType AChangeType, const TJson& AItemJA) {
            MChartDataItemsKospi().ProcessItemChange(AChangeType, AItemJA, AItemId);
            MChartDataItemsKospi().SortEx();
        },
        Item<&MChartDataItemsKospi>());
    t[512] = Standard(
        Replace<&MChartDataItemsKosdaq>(),
        [](int, const std::string& AItemId, TItemChangeType AChangeType, const TJson& AItemJA) {
            MChartDataItemsKosdaq().ProcessItemChange(AChangeType, AItemJA, AItemId);
            MChartDataItemsKosdaq().SortEx();
        },
        Item<&MChartDataItemsKosdaq>());
    return t;
}

// The sector charts: one list per sector data id, made on the first whole list.
const TDataIdRow& SectorChartRow() {
    // Only the whole list calls AddOrUpdate, which makes the list of a sector when there is none
    // yet. A change passes the data id on and leaves it to UpjongChartCore() to find the list.
    static const TDataIdRow row = Standard(
        [](int ADataId, const TJson& AItemsJA) {
            if (const auto list = UpjongChartCore().AddOrUpdate(ADataId)) list->FromJA(AItemsJA);
        },
        [](int ADataId, const std::string& AItemId, TItemChangeType AChangeType, const TJson& AItemJA) {
            UpjongChartCore().ProcessItemChange(ADataId, AChangeType, AItemJA, AItemId);
        });
    return row;
}

// The row of a data id; null for an id the dispatch does not know.
const TDataIdRow* FindDataId(int ADataId) {
    // The table is built on the first call and never changed afterwards, so the returned pointer
    // stays good for the rest of the program and may be used without a lock.
    static const std::unordered_map<int, TDataIdRow> table = BuildDataIdTable();
    if (const auto it = table.find(ADataId); it != table.end()) return &it->second;
    // Tried only after the table, so a row given to an id within this range would win over the
    // sector charts. Both bounds belong to the range: 10000 and 20000 get the sector row, 20001
    // gets null.
    if (ADataId >= 10000 && ADataId <= 20000) return &SectorChartRow();
    return nullptr;
}

template <auto AAccessor>
std::string NameOf() {
    // Wraps the accessor in a plain function, so that DataIdName can keep pointers of one type for
    // stores of many types and ask for a name only when it is needed.
    return AAccessor().DataName();
}

}  // namespace

std::string DataIdName(int ADataId) {
    using TNameOf = std::string (*)();
    // The entries go beyond the rows of the dispatch table: 220, 222 and 224 have a name here but
    // no row, because their data is handled by ClientCoreShared().
    static const std::unordered_map<int, TNameOf> names = {
        {15, &NameOf<&VolRankLogicItems>},
        {16, &NameOf<&DailySPItems>},
        {22, &NameOf<&StockScoreTotalItems>},
        {24, &NameOf<&StockScoreChartItems>},
        {26, &NameOf<&StockScoreSPItems>},
        {28, &NameOf<&StockScoreChangeItems>},
        {30, &NameOf<&TopSPItemsFK>},
        {32, &NameOf<&TopSPItemsF>},
        {34, &NameOf<&TopSPItemsK>},
        {39, &NameOf<&CorpPerfItemsYear>},
        {40, &NameOf<&CorpPerfItemsQuarter>},
        {60, &NameOf<&ExpertItems>},
        {66, &NameOf<&StockCompItems>},
        {80, &NameOf<&CompositeIndexChartItemsKospi>},
        {82, &NameOf<&CompositeIndexChartItemsKosdaq>},
        {90, &NameOf<&CompositeIndexItems>},
        {100, &NameOf<&SPDetailItems>},
        {102, &NameOf<&ExtChartItems>},
        {106, &NameOf<&PcAdItems>},
        {108, &NameOf<&UpjongItems>},
        {120, &NameOf<&DailyJisuSPItems>},
        {136, &NameOf<&SearchKeywordHistoryItems>},
        {140, &NameOf<&TopDeclineStockItems>},
        {142, &NameOf<&ExecutivesItems>},
        {144, &NameOf<&MajorStockHolderItems>},
        {150, &NameOf<&PerfGoldLogicItems>},
        {152, &NameOf<&PFTurnAroundLogicItems>},
        {154, &NameOf<&TopBizProfitsItems>},
        {156, &NameOf<&RealtimeVIItems>},
        {160, &NameOf<&TopMarketCapItemsAll>},
        {162, &NameOf<&TopMarketCapItemsKospi>},
        {164, &NameOf<&TopMarketCapItemsKosdaq>},
        {200, &NameOf<&TodayCompIndexItems>},
        {202, &NameOf<&StockIndexDataItemsKospi>},
        {204, &NameOf<&StockIndexDataItemsKosdaq>},
        {220, &NameOf<&StockCompExItems>},
        {222, &NameOf<&TopPicksExItems>},
        {224, &NameOf<&PushExItems>},
        {226, &NameOf<&TotalPickUpItems>},
        {228, &NameOf<&LazarusItems>},
        {230, &NameOf<&LazarusHistoryItems>},
        {232, &NameOf<&IndexSPMChartItemsKospi>},
        {234, &NameOf<&IndexSPMChartItemsKosdaq>},
        {236, &NameOf<&IndexSPSimpleItems>},
        {240, &NameOf<&KWFilterItems>},
        {242, &NameOf<&KWFilterStockItems>},
        {510, &NameOf<&MChartDataItemsKospi>},
        {512, &NameOf<&MChartDataItemsKosdaq>},
    };
    std::string name;
    if (const auto it = names.find(ADataId); it != names.end())
        name = it->second();
    else if (const auto highs = ADataId >= 110 && ADataId <= 117 ? HPriceItemsCore().Items(ADataId) : nullptr)
        name = highs->DataName();
    // The number stands in for an unknown id and for a list whose name is empty. For example,
    // 10050 is in neither the map nor the range 110 to 117, so the result is "data 10050".
    return name.empty() ? "data " + std::to_string(ADataId) : name;
}

namespace {

// 195: merges one pushed value into the newest entry of the key's series; AAnnounce runs only when the
// merge changed it.
template <class S, class F>
void MergeNewestValue(S& AStore, const std::string& AKey, const TJson& AValueJA, F AAnnounce) {
    // Holds the item beyond the iteration. It stays null when the key is unknown or the merge
    // changed nothing, and then nobody is told.
    typename S::TItemPtr changed;
    AStore.IterateItem(AKey, [&](const typename S::TItemPtr& AItem) {
        bool isChanged = false;
        {
            // The lock covers the merge alone, so a reader of the store does not see a half-merged
            // series. The announcement waits until the lock is released, and the window code it
            // runs does not work under it.
            dataset::TStoreLock<S> lock(AStore);
            AItem->Data().UpdateNewestValue(AValueJA, isChanged);
        }
        if (isChanged) changed = AItem;
    });
    if (changed) AAnnounce(changed);
}

// The stock's item of the master, when it holds the code under a name.
void ForStock(const std::string& AStockCode,
              const std::function<void(const std::shared_ptr<TStockItem>&)>& AProc) {
    // Without such a stock AProc does not run and the pushed data is dropped without a log line.
    // The handlers pass lambdas that hold their local variables by reference, so AProc must not be
    // kept beyond this call.
    StockItems().IterateItem(AStockCode, AProc);
}

// Whether the pushed change should be applied: add, update and remove; any other ordinal does nothing.
bool ListChangeType(const TJson& ADataJA, size_t AIndex, TItemChangeType& AChangeType) {
    // The handlers declare their change type without a value, so it may be read only after this
    // has returned true.
    return TryItemChangeType(JA::I(ADataJA, AIndex), AChangeType);
}

// 152, 162, 212, 216: a whole signal or rank list, then its count logged.
template <class S>
void LoadLogicList(S& AStore, const TJson& ADataJA, const char* AFormat,
                   std::initializer_list<std::string> ATags) {
    if (!HasData(ADataJA, 0)) return;
    AStore.FromJA(ADataJA);
    MyDebug().DebugOutput(AFormat, {AStore.Count()}, true, true, ATags);
}

// 24, 28, 34: [change type, code, item array]. A removal goes to ARemove with the code and gives null;
// an add or update gives the item array and the code; another change type gives null.
const TJson* CodeChange(const TJson& ADataJA, std::string& ACode,
                        const std::function<void(const std::string&)>& ARemove) {
    // Three elements are needed even for a removal, though its third is not read and may be null.
    // The order differs from LogicItemChange: here the change type stands at 0 and the code at 1.
    if (!HasData(ADataJA, 3)) return nullptr;
    TItemChangeType changeType;
    if (!ListChangeType(ADataJA, 0, changeType)) return nullptr;
    ACode = JA::S(ADataJA, 1);
    if (changeType == icRemove) {
        ARemove(ACode);
        return nullptr;
    }
    // The pointer leads into ADataJA, so the caller must be done with it before its handler
    // returns. An item array of the wrong kind raises instead of giving null, so null means that
    // nothing is left to do.
    return &NestedArray(ADataJA, 2, 0);
}

// 154, 164, 214, 217: [code, change type, item array]; the item array is needed for add and update.
template <class S>
void LogicItemChange(S& AStore, const TJson& ADataJA) {
    // Two elements are enough here, because a removal may come without an item array.
    if (!HasData(ADataJA, 2)) return;
    const std::string code = JA::S(ADataJA, 0);
    TItemChangeType changeType;
    if (!ListChangeType(ADataJA, 1, changeType)) return;
    if (changeType == icRemove) {
        AStore.Remove(code);
        return;
    }
    // Called for its exception, which is why the result is not used: null was already ruled out
    // above, so the call either returns true or raises for an add or update that lacks its item
    // array.
    HasData(ADataJA, 3);
    AStore.AddOrUpdate(AStore.ItemFromJA(JA::At(ADataJA, 2)));
}

}  // namespace

// ---- TDataDispatch ----------------------------------------------------------------------------------

TDataDispatch::TDataDispatch() : FSender(this) {
    namespace P = ProtoCmd;
    // Commands of both tables.
    for (auto [cmd, handler] : std::initializer_list<std::pair<int, THandler>>{
             {P::StockItems, &TDataDispatch::ProcessStockItems},
             {P::StockItemChange, &TDataDispatch::ProcessStockItemChange},
             {P::StockItemsSimple, &TDataDispatch::ProcessStockItemsSimple},
             {P::SPItems, &TDataDispatch::ProcessSPItems},
             {P::SPItemChange, &TDataDispatch::ProcessSPItemChange},
             {P::DayMAItems, &TDataDispatch::ProcessDayMAItems},
             {P::PrevDayCandle, &TDataDispatch::ProcessPrevDayCandle},
             {P::StockSPItemUpdate, &TDataDispatch::ProcessStockSPItemUpdate},
             {P::SPLogicItems, &TDataDispatch::ProcessSPLogicItems},
             {P::SPLogicItemChange, &TDataDispatch::ProcessSPLogicItemChange},
             {P::VPLogicItems, &TDataDispatch::ProcessVPLogicItems},
             {P::VPLogicItemChange, &TDataDispatch::ProcessVPLogicItemChange},
             {P::MarketStatusData, &TDataDispatch::ProcessNothing},
             {P::DataItems, &TDataDispatch::ProcessDataItems},
             {P::DataItemNewestValue, &TDataDispatch::ProcessDataItemNewestValue},
             {P::DataItemChange, &TDataDispatch::ProcessDataItemChange},
             {P::DataItem, &TDataDispatch::ProcessDataItem},
             {P::StockThemes, &TDataDispatch::ProcessStockThemes},
             {P::CRRankLogicItems, &TDataDispatch::ProcessCRRankLogicItems},
             {P::CRRankLogicItemChange, &TDataDispatch::ProcessCRRankLogicItemChange},
             {P::VolRankLogicItems, &TDataDispatch::ProcessVolRankLogicItems},
             {P::VolRankLogicItemChange, &TDataDispatch::ProcessVolRankLogicItemChange},
             {P::MarketTimeType, &TDataDispatch::ProcessMarketTime},
         }) {
        // One handler serves both routes, since the data array has the same form either way. A
        // command entered in only one table is silently ignored when it comes by the other route,
        // so a new command must be placed with care.
        FCmdTable[cmd] = handler;
        FChannelTable[cmd] = handler;
    }
    // Plain commands only.
    FCmdTable[P::StockItemChangeSimple] = &TDataDispatch::ProcessStockItemSimpleChange;
    FCmdTable[P::DayCandles] = &TDataDispatch::ProcessDayCandles;
    FCmdTable[P::WhiteCL] = &TDataDispatch::ProcessWhiteCL;
    FCmdTable[P::BlackList] = &TDataDispatch::ProcessBlackList;
    FCmdTable[P::StockItemsCompact] = &TDataDispatch::ProcessStockItemsCompact;
    // The login answer and the kick-out are taken as plain commands only; a channel publish with
    // one of these numbers finds no entry and does nothing.
    FCmdTable[P::LoginResp] = &TDataDispatch::ProcessLoginResp;
    FCmdTable[P::LoginOnOtherDevice] = &TDataDispatch::ProcessKickout;
    FCmdTable[P::TimeResp] = &TDataDispatch::ProcessTimeResp;
    // Channel publishes only.
    FChannelTable[P::CheData] = &TDataDispatch::ProcessCheData;
    FChannelTable[P::DayMAItemChange] = &TDataDispatch::ProcessDayMAItemChange;
    FChannelTable[P::NewHighPriceData] = &TDataDispatch::ProcessNewHighPriceData;
    FChannelTable[P::FinanceData] = &TDataDispatch::ProcessFinanceData;
    FChannelTable[P::StockFinanceData] = &TDataDispatch::ProcessStockFinanceData;
    FChannelTable[P::ClearData] = &TDataDispatch::ProcessClearDataCmd;
    FChannelTable[P::ValueChange] = &TDataDispatch::ProcessItemValueChange;
    // Known in the channel table alone: a plain command with this number does not end the program.
    FChannelTable[P::TerminateApp] = &TDataDispatch::ProcessTerminateApp;
    FChannelTable[P::UpdateStockItemStdPrice] = &TDataDispatch::ProcessUpdateStockItemStdPrice;
    FChannelTable[P::Push] = &TDataDispatch::ProcessCmdPush;
    FChannelTable[P::Alarm] = &TDataDispatch::ProcessTimeAlarm;
}

void TDataDispatch::ProcessCmd(const std::string&, const TJson&, int ACmd, const TJson& ADataJA) {
    // Both entry points use only the command number and the data array of what they are given.
    // They differ in the table and in the words that name the failing command in the log.
    Dispatch(FCmdTable, ACmd, ADataJA, "TDataDispatch.ProcessCmd", "Cmd");
}

void TDataDispatch::ProcessChannelPublish(const std::string&, const TJson&, const std::string&, int ADataCmd,
                                          const TJson& ADataJA) {
    Dispatch(FChannelTable, ADataCmd, ADataJA, "TDataDispatch.ProcessChannelPublish", "DataCmd");
}

void TDataDispatch::Dispatch(const std::unordered_map<int, THandler>& ATable, int ACmd, const TJson& ADataJA,
                             const char* AOperation, const char* ACmdName) {
    // An unknown command is dropped without a log line, so a server that sends newer commands does
    // not disturb this client.
    const auto it = ATable.find(ACmd);
    if (it == ATable.end()) return;
    // Built as a function so that the text is put together only after a failure, not for every
    // frame. A failing plain command 24 is logged as "TDataDispatch.ProcessCmd|Cmd=24".
    const auto operation = [&] {
        return std::string(AOperation) + "|" + ACmdName + "=" + std::to_string(ACmd);
    };
    // No exception leaves this block for the link that delivered the frame, so a bad frame costs
    // no more than itself. What the handler had changed before it raised stays changed, which is
    // why handlers read and check first and write afterwards.
    try {
        (this->*(it->second))(ADataJA);
    } catch (const EShortItemArray&) {
        // the list has logged the item array it did not take
    } catch (const EItemArrayRejected&) {
        // likewise the data set
    } catch (...) {
        LogCaughtException(operation());
    }
}

template <class M>
void TDataDispatch::Send(const M& AMessage) {
    SendAs(FSender, AMessage);
}

void TDataDispatch::StockListReceived() {
    // The hook is tested on every call because nothing here requires that one has been set;
    // without it the list is stored and nobody follows it up.
    if (Hooks.OnStockListReceived) Hooks.OnStockListReceived();
}

// ---- stock master ----

void TDataDispatch::LoadStockList(const TJson& ADataJA, void (TStockItems::*ALoad)(const TJson&),
                                  const char* AFormat, bool AIsFullList) {
    if (!HasData(ADataJA, 0)) return;
    auto& stocks = StockItems();
    (stocks.*ALoad)(ADataJA);
    // The market caps depend on the list just loaded, so they are worked out before the core is
    // told and before the list is saved.
    stocks.CalcMarketCaps();
    // the compact list tells the core after its log line, the others before
    const bool compact = ALoad == &TStockItems::FromCompactA;
    if (!compact) StockListReceived();
    // Only the full form is saved. The simple and compact forms update the master in memory and
    // leave the saved copy alone.
    if (AIsFullList) stocks.Save();
    // The first number counts the elements of this frame, the second the whole master after
    // loading, so the two can differ.
    MyDebug().DebugOutput(AFormat, {ADataJA.size(), stocks.Count()}, true, true, "");
    if (compact) StockListReceived();
}

void TDataDispatch::ProcessStockItems(const TJson& ADataJA) {
    LoadStockList(ADataJA, &TStockItems::FromJA, "종목마스터|수신=%.0n|전체=%.0n", true);
}

void TDataDispatch::ProcessStockItemsSimple(const TJson& ADataJA) {
    LoadStockList(ADataJA, &TStockItems::FromSimpleJA, "종목마스터(단순)|수신=%.0n|전체=%.0n", false);
}

void TDataDispatch::ProcessStockItemsCompact(const TJson& ADataJA) {
    LoadStockList(ADataJA, &TStockItems::FromCompactA, "종목마스터(최소)|수신=%.0n|전체=%.0n", false);
}

void TDataDispatch::ProcessStockItemChange(const TJson& ADataJA) {
    std::string code;
    const TJson* itemJA =
        CodeChange(ADataJA, code, [](const std::string& ACode) { StockItems().Remove(ACode); });
    if (!itemJA) return;
    auto& stocks = StockItems();
    // Has to be asked before the next line: StockItem makes a missing stock, and after it every
    // code would seem to have existed. Updated is then called only for a stock that was there
    // before, not for one just made.
    const bool existed = stocks.Exists(code);
    const auto item = stocks.StockItem(code, true, *itemJA);
    if (existed) stocks.Updated(item);
}

void TDataDispatch::ProcessStockItemSimpleChange(const TJson& ADataJA) {
    std::string code;
    const TJson* itemJA =
        CodeChange(ADataJA, code, [](const std::string& ACode) { StockItems().Remove(ACode); });
    if (!itemJA) return;
    auto& stocks = StockItems();
    if (const auto item = stocks.StockItem(code)) {
        item->FromSimpleJA(*itemJA);
        stocks.Updated(item);
    } else {
        // The new stock is filled before it is added, so whoever learns of it through Add does not
        // meet an item without its figures.
        auto created = std::make_shared<TStockItem>(code, &stocks);
        created->FromSimpleJA(*itemJA);
        stocks.Add(created);
    }
}

void TDataDispatch::ProcessCheData(const TJson& ADataJA) {
    if (!HasData(ADataJA, 2)) return;
    TNetCheData tick;
    tick.FromJA(ADataJA);
    // the reader clears the tick when it cannot read it
    if (tick.SC.empty()) throw EMalformedData("tick not readable: " + JsonExcerpt(ADataJA));
    // The master takes the tick before the message goes out, so a window that reads the stock on
    // the message finds the new price. The message is sent whether or not the master holds the
    // code.
    StockItems().UpdateCheData(tick);
    Send(TMsgCheDataRemote(tick));
}

void TDataDispatch::ProcessDayCandles(const TJson& ADataJA) {
    if (!HasData(ADataJA, 2)) return;
    const std::string code = JA::S(ADataJA, 0);
    const TJson& candles = JA::At(ADataJA, 1);
    // The candles are not stored; the message passes them on as JSON for the window that shows
    // them. A null in their place means there is nothing to show and ends quietly, while any other
    // kind than an array is raised and logged.
    if (candles.is_null()) return;
    if (!candles.is_array()) throw EMalformedData(std::string("day candles are ") + candles.type_name());
    Send(TMsgDayCandles(code, StockItems().StockName(code), candles));
}

void TDataDispatch::ProcessNewHighPriceData(const TJson& ADataJA) {
    if (!HasData(ADataJA, 2)) return;
    const std::string code = JA::S(ADataJA, 0);
    // four elements are the least form the reader takes; a shorter one would blank the stored highs
    const TJson& highJA = NestedArray(ADataJA, 1, 4);
    TNewHighPriceData data;
    data.FromJA(highJA);
    ForStock(code, [&](const std::shared_ptr<TStockItem>& AItem) {
        // The same highs sent again are neither set nor announced, which spares the windows a
        // needless redraw. The log line below is written in both cases.
        if (!AItem->NewHighPriceData().IsSame(data)) {
            AItem->SetNewHighPriceData(data);
            StockItems().Updated(AItem);
        }
        MyDebug().DebugOutput("%s|%s|%s", {AItem->StockName(), code, JsonExcerpt(highJA)}, true, true,
                              "신고가갱신");
    });
}

void TDataDispatch::ProcessPrevDayCandle(const TJson& ADataJA) {
    if (!HasData(ADataJA, 2)) return;
    const std::string code = JA::S(ADataJA, 0);
    const TJson& candleJA = NestedArray(ADataJA, 1, 6);
    // The standard price is an optional third element. A frame of two elements gives 0, and that 0
    // is set on the candle in place of the price it had.
    const int32_t stdPrice = ADataJA.size() > 2 ? JA::I(ADataJA, 2) : 0;
    ForStock(code, [&](const std::shared_ptr<TStockItem>& AItem) {
        TDate day = 0;
        // The candle and its standard price change under one lock, so a reader that takes the lock
        // does not get a new candle with the old price. The day is copied out for the log line,
        // which is written after the lock is released.
        AItem->IterLock([&](TStockItem& AStock) {
            AStock.PrevDayCandle().FromChartJA(candleJA);
            AStock.PrevDayCandle().SetStdPrice(stdPrice);
            day = AStock.PrevDayCandle().DT();
        });
        MyDebug().DebugOutput("%s|%s|날짜=%s|기준가=%.0n",
                              {code, AItem->StockName(), DateToText(day, false), stdPrice}, true, true,
                              "전일봉_수신완료");
    });
}

void TDataDispatch::ProcessFinanceData(const TJson& ADataJA) {
    if (!HasData(ADataJA, 2)) return;
    const std::string code = JA::S(ADataJA, 0);
    const TJson& financeJA = NestedArray(ADataJA, 1, 0);
    ForStock(code, [&](const std::shared_ptr<TStockItem>& AItem) {
        AItem->UpdateFinanceData(financeJA);
        // Runs after the update, so that the check looks at the new figures, and before the
        // windows are told of the stock.
        AItem->CheckLogConsecutiveLoss();
        StockItems().Updated(AItem);
    });
}

void TDataDispatch::ProcessStockFinanceData(const TJson& ADataJA) {
    if (!HasData(ADataJA, 2)) return;
    const std::string code = JA::S(ADataJA, 0);
    const TJson& financeJA = NestedArray(ADataJA, 1, 0);
    ForStock(code,
             [&](const std::shared_ptr<TStockItem>& AItem) { AItem->UpdateStockFinanceData(financeJA); });
}

void TDataDispatch::ProcessStockSPItemUpdate(const TJson& ADataJA) {
    if (!HasData(ADataJA, 2)) return;
    const std::string code = JA::S(ADataJA, 0);
    // six elements are the least form the reader takes; a shorter one would blank the stock's figures
    TSPData data;
    data.FromJA(NestedArray(ADataJA, 1, 6));
    ForStock(code, [&](const std::shared_ptr<TStockItem>& AItem) {
        // This return leaves only the lambda. Unchanged figures end here; changed ones are set
        // before both announcements, so a receiver of either reads the new values.
        if (AItem->SPData().IsSame(data)) return;
        AItem->SetSPData(data);
        Send(TMsgStockSPItemChanged(AItem));
        StockItems().Updated(AItem);
    });
}

void TDataDispatch::ProcessUpdateStockItemStdPrice(const TJson& ADataJA) {
    if (!HasData(ADataJA, 2)) return;
    const std::string code = JA::S(ADataJA, 0);
    const int32_t price = JA::I(ADataJA, 1);
    // A price of 0 or less, or an empty code, is ignored without a log line, so the stock keeps
    // the standard price it had.
    if (code.empty() || price <= 0) return;
    ForStock(code, [&](const std::shared_ptr<TStockItem>& AItem) {
        int32_t previous = 0;
        AItem->IterLock([&](TStockItem& AStock) {
            // The data is copied, changed and put back, all under the stock's lock. Without the
            // lock, a tick arriving between the read and the write would be overwritten by the
            // older copy. The old price is taken before UpdateStdPrice, as the log line needs
            // both.
            TStockData data = AStock.StockData();
            previous = data.SP;
            data.UpdateStdPrice(price);
            AStock.SetStockData(data);
        });
        MyDebug().DebugOutput("=====>기준가변경|종목명=%s|종목코드=%s|신규기준가=%.0n|기존기준가=%.0n",
                              {AItem->StockName(), code, price, previous}, true, true, "기준가변경");
    });
}

void TDataDispatch::ProcessItemValueChange(const TJson& ADataJA) {
    if (!HasData(ADataJA, 3)) return;
    const std::string code = JA::S(ADataJA, 0);
    if (JA::I(ADataJA, 1) != 1) return;  // only the stock score is known
    // two elements are the least form the reader takes; a shorter one would blank the stored scores
    TStockScoreData score;
    score.FromJA(NestedArray(ADataJA, 2, 2));
    ForStock(code, [&](const std::shared_ptr<TStockItem>& AItem) {
        // IsChanged has the opposite sense of the IsSame used for the other figures, hence the
        // negation: equal scores end here without a message.
        if (!AItem->StockScoreData().IsChanged(score)) return;
        AItem->SetStockScoreData(score);
        Send(TMsgStockScoreChanged(code));
    });
}

// ---- supply/demand, moving averages, black and white lists ----

void TDataDispatch::ProcessSPItems(const TJson& ADataJA) {
    if (!HasData(ADataJA, 0)) return;
    auto& items = SPItems();
    items.FromJA(ADataJA);
    // Each whole list is saved at once. A single change in ProcessSPItemChange is not, so the
    // saved copy holds the last whole list.
    items.Save();
    MyDebug().DebugOutput("매매주체(수급)|수신=%.0n|전체=%.0n", {ADataJA.size(), items.Count()}, true, true,
                          "");
    Send(TMsgSPItemsLoaded());
}

void TDataDispatch::ProcessSPItemChange(const TJson& ADataJA) {
    std::string code;
    const TJson* itemJA =
        CodeChange(ADataJA, code, [](const std::string& ACode) { SPItems().Remove(ACode); });
    if (!itemJA) return;
    // The code read from the frame serves the removal only. Here the record just read brings its
    // own code, under which AddOrUpdate files it.
    TSPData data;
    data.FromJA(*itemJA);
    SPItems().AddOrUpdate(data);
}

void TDataDispatch::ProcessDayMAItems(const TJson& ADataJA) {
    if (!HasData(ADataJA, 0)) return;
    DayMAItems().FromJA(ADataJA);
    MyDebug().DebugOutput("이평수신|Count=%d", {DayMAItems().Count()}, true, true, "수신_이평");
}

void TDataDispatch::ProcessDayMAItemChange(const TJson& ADataJA) {
    // Three elements are needed for a removal too, unlike in LogicItemChange, although the third
    // is then left unread.
    if (!HasData(ADataJA, 3)) return;
    const std::string code = JA::S(ADataJA, 0);
    TItemChangeType changeType;
    if (!ListChangeType(ADataJA, 1, changeType)) return;
    if (changeType == icRemove) {
        DayMAItems().Remove(code);
        return;
    }
    // The item array must have at least two elements, and only the second goes to the store, under
    // the code taken from the frame. In ["005930", update, [x, values]], x is skipped and values
    // are read for 005930.
    DayMAItems().FromJA(code, JA::At(NestedArray(ADataJA, 2, 2), 1));
}

void TDataDispatch::ProcessWhiteCL(const TJson& ADataJA) {
    if (HasData(ADataJA, 0)) WhiteCL().FromJA(ADataJA);
}

void TDataDispatch::ProcessBlackList(const TJson& ADataJA) {
    if (HasData(ADataJA, 0)) BlackList().FromJA(ADataJA);
}

// ---- signal lists and rankings ----

void TDataDispatch::ProcessSPLogicItems(const TJson& ADataJA) {
    LoadLogicList(SPLogicItems(), ADataJA, "--------> 수급로직|수신|전체=%.0n", {"", "수급주문"});
}

void TDataDispatch::ProcessSPLogicItemChange(const TJson& ADataJA) {
    LogicItemChange(SPLogicItems(), ADataJA);
}

void TDataDispatch::ProcessVPLogicItems(const TJson& ADataJA) {
    LoadLogicList(VPLogicItems(), ADataJA, "--------> 차트급소|수신|전체=%.0n", {"", "차트급소"});
}

void TDataDispatch::ProcessVPLogicItemChange(const TJson& ADataJA) {
    LogicItemChange(VPLogicItems(), ADataJA);
}

void TDataDispatch::ProcessCRRankLogicItems(const TJson& ADataJA) {
    LoadLogicList(CRRankLogicItems(), ADataJA, "======> 상승률 상위 100종목|수신|Count=%d", {""});
}

void TDataDispatch::ProcessCRRankLogicItemChange(const TJson& ADataJA) {
    LogicItemChange(CRRankLogicItems(), ADataJA);
}

void TDataDispatch::ProcessVolRankLogicItems(const TJson& ADataJA) {
    LoadLogicList(VolRankLogicItems(), ADataJA, "======> 거래량 상위 100종목|수신|Count=%d", {"", "VolRank"});
}

void TDataDispatch::ProcessVolRankLogicItemChange(const TJson& ADataJA) {
    LogicItemChange(VolRankLogicItems(), ADataJA);
}

void TDataDispatch::ProcessStockThemes(const TJson& ADataJA) {
    if (!HasData(ADataJA, 0)) return;
    auto& themes = StockThemesCore();
    // a payload the tree does not take has been logged there and leaves the old tree
    if (!themes.FromJA(ADataJA)) return;
    MyDebug().DebugOutput("--------> 테마|수신|테마그룹=%d|테마=%d|테마종목=%d",
                          {themes.ThemeGroupCount(), themes.ThemeCount(), themes.ThemeStockCount()}, true,
                          true, {"", "테마"});
}

// ---- the numbered data sets and item lists ----

void TDataDispatch::ProcessDataItems(const TJson& ADataJA) {
    if (!HasData(ADataJA, 2)) return;
    const int32_t dataId = JA::I(ADataJA, 0);
    const TJson& itemsJA = JA::At(ADataJA, 1);
    const TDataIdRow* row = FindDataId(dataId);
    // Both an unknown id and a row without this function take the fallback. For example, 220 has
    // no row and 66 has one with an empty function: both lists go to ClientCoreShared().
    if (row && row->Items)
        row->Items(dataId, itemsJA);
    else
        ClientCoreShared().ProcessDataItems(dataId, itemsJA, "", "");
}

void TDataDispatch::ProcessDataItemChange(const TJson& ADataJA) {
    if (!HasData(ADataJA, 4)) return;
    const int32_t dataId = JA::I(ADataJA, 0);
    const TDataIdRow* row = FindDataId(dataId);
    // There is no fallback for a change: an id without this function, such as 15, is dropped
    // before the rest of the frame is read.
    if (!row || !row->Change) return;
    const std::string itemId = JA::S(ADataJA, 1);
    TItemChangeType changeType;
    if (!ListChangeType(ADataJA, 2, changeType)) return;
    row->Change(dataId, itemId, changeType, JA::At(ADataJA, 3));
}

void TDataDispatch::ProcessDataItem(const TJson& ADataJA) {
    if (!HasData(ADataJA, 4)) return;
    const int32_t dataId = JA::I(ADataJA, 0);
    const std::string itemId = JA::S(ADataJA, 1);
    const TJson& itemJA = JA::At(ADataJA, 2);
    const int32_t extra = JA::I(ADataJA, 3);
    const TDataIdRow* row = FindDataId(dataId);
    // FSender goes along because the row's functions belong to no object, yet their messages must
    // bear the same sender as those sent by Send. Id 16 is thus stored and told from the table,
    // while 22, which has no item function, goes to ClientCoreShared().
    if (row && row->Item)
        row->Item(FSender, dataId, itemId, itemJA, extra);
    else
        ClientCoreShared().ProcessDataItem(dataId, itemId, itemJA, extra, "", "");
}

void TDataDispatch::ProcessDataItemNewestValue(const TJson& ADataJA) {
    if (!HasData(ADataJA, 3)) return;
    const int32_t dataId = JA::I(ADataJA, 0);
    // Tested before the value is looked at, so a frame for another id is ignored even when its
    // value is not an array, instead of raising.
    if (dataId != 16 && dataId != 100 && dataId != 102 && dataId != 120) return;
    const std::string key = JA::S(ADataJA, 1);
    const TJson& valueJA = NestedArray(ADataJA, 2, 0);
    // Each store has its own type, so the choice is written out here rather than looked up. For 16
    // and 120 the store announces the changed item itself; for 100 and 102 the windows get the
    // same message as after a whole series, carrying the merged record.
    switch (dataId) {
        case 16:
            MergeNewestValue(DailySPItems(), key, valueJA,
                             [](const TDailySPItems::TItemPtr& AItem) { DailySPItems().Updated(AItem); });
            break;
        case 100:
            MergeNewestValue(SPDetailItems(), key, valueJA, [this](const TSPDetailItems::TItemPtr& AItem) {
                Send(TMsgSPDetailReceived(AItem->Data()));
            });
            break;
        case 102:
            MergeNewestValue(ExtChartItems(), key, valueJA, [this](const TExtChartItems::TItemPtr& AItem) {
                Send(TMsgExtChartItemReceived(AItem->Data()));
            });
            break;
        case 120:
            MergeNewestValue(DailyJisuSPItems(), key, valueJA, [](const TDailyJisuSPItems::TItemPtr& AItem) {
                DailyJisuSPItems().Updated(AItem);
            });
            break;
    }
}

// ---- clearing ----

void TDataDispatch::ProcessClearDataCmd(const TJson&) {
    ProcessClearData();
}

void TDataDispatch::ProcessClearData() {
    // The message goes out before the stores are emptied, so a receiver that reads them while it
    // is being told still finds the old data.
    Send(TMsgClearData());
    ClearItems();
    MyDebug().DebugOutput("======> 데이터 초기화 수신/실행", {}, true, true, {"", "초기화"});
}

void TDataDispatch::ClearItems() {
    // Caught here so that ProcessClearData carries on after a failure. The stores behind the
    // failing one are then not cleared.
    try {
        SPItems().Clear();
        SPLogicItems().Clear(false);
        VPLogicItems().Clear(false);
        // The stocks themselves stay in the master, and only their supply/demand figures and
        // prices are reset. Windows that hold an item therefore keep a valid one.
        StockItems().Iterate([](const std::shared_ptr<TStockItem>& AItem) {
            AItem->ClearSPData();
            AItem->InitPrices();
        });
        CRRankLogicItems().Clear(false);
        VolRankLogicItems().Clear(false);
        StockScoreTotalItems().Clear(false);
        StockScoreChartItems().Clear(false);
        StockScoreSPItems().Clear(false);
        TopSPItemsFK().Clear(false);
        TopSPItemsF().Clear(false);
        TopSPItemsK().Clear(false);
        HPriceItemsCore().Clear();
        TopDeclineStockItems().Clear(false);
        PerfGoldLogicItems().Clear(false);
        TopBizProfitsItems().Clear(false);
        PFTurnAroundLogicItems().Clear(false);
        MChartDataItemsKospi().Clear(false);
        MChartDataItemsKosdaq().Clear(false);
    } catch (...) {
        LogCaughtException("TDataDispatch.ClearItems");
    }
}

// ---- session, market time and notices ----

void TDataDispatch::ProcessNothing(const TJson&) {}

void TDataDispatch::ProcessTerminateApp(const TJson& ADataJA) {
    const auto terminate = [this] {
        if (Hooks.OnTerminate) Hooks.OnTerminate();
    };
    try {
        // Null data and an empty array both skip the message and go straight to the end of the
        // program. Data of another kind makes HasData raise, and the catch below ends the program
        // all the same.
        if (HasData(ADataJA, 0) && !ADataJA.empty()) {
            const std::string message = JA::S(ADataJA, 0);
            MyDebug().DebugOutput("클라이언트 종료|Msg=%s", {message}, true, true, {"", "SYSTEM"});
            if (!message.empty() && Hooks.OnShowMessage) Hooks.OnShowMessage(message, "알림", 3000);
        }
    } catch (...) {
        // the server wants the program gone whatever its message was
        terminate();
        // Raised again so that Dispatch logs the cause. The hook has to run first, since nothing
        // after this line is reached.
        throw;
    }
    terminate();
}

void TDataDispatch::ProcessLoginResp(const TJson& ADataJA) {
    // An empty array still reaches the hook, and what it means is left to the core. Only missing
    // data or a missing hook ends here.
    if (HasData(ADataJA, 0) && Hooks.OnLoginResp) Hooks.OnLoginResp(ADataJA);
}

void TDataDispatch::ProcessKickout(const TJson&) {
    // Whatever data the frame carries is not looked at, so an odd payload cannot keep the kick-out
    // from taking effect.
    if (Hooks.OnKickout) Hooks.OnKickout();
}

void TDataDispatch::ProcessCmdPush(const TJson& ADataJA) {
    if (!HasData(ADataJA, 2)) return;
    TPushData push;
    push.FromJA(ADataJA);
    // A push is not stored: a window that does not receive this message has no later way to get it
    // from here. Title and text go out trimmed.
    Send(TMsgPush(itemarrays::TrimBlanks(push.Title), itemarrays::TrimBlanks(push.DataText)));
}

void TDataDispatch::ProcessTimeResp(const TJson&) {
    // the answer to the time request; nothing is kept of it
}

void TDataDispatch::ProcessTimeAlarm(const TJson&) {
    // nothing is kept of a time alarm
}

void TDataDispatch::ProcessMarketTime(const TJson& ADataJA) {
    if (!HasData(ADataJA, 3)) return;
    const int32_t ordinal = JA::I(ADataJA, 0);
    TMarketTimeType type = TMarketTimeType::mtUndefined;
    // An ordinal outside the type is refused rather than taken as undefined, so the market state
    // in force is not replaced by an unknown one.
    if (!TryEnumFromOrdinal(ordinal, type))
        throw EMalformedData(Format("market time type %d outside the type", {ordinal}));
    const TDateTime serverTime = JA::DT(ADataJA, 1);
    // three elements are the least form the reader takes; a shorter one would blank the day's hours
    TMarketTimeData timeData;
    timeData.FromJA(NestedArray(ADataJA, 2, 3));
    auto& global = GlobalData();
    // The three values are written only after all of them have been read, so a frame that raises
    // leaves the earlier market time whole. The message follows the last one, so a receiver that
    // reads GlobalData() finds type, time and hours from the same frame.
    global.SetMarketTimeType(type);
    global.SetMarketTimeServerTime(serverTime);
    global.SetMarketTimeData(timeData);
    Send(TMsgMarketTimeType(type, serverTime, timeData));
    MyDebug().DebugOutput(
        "=======> 마켓시간|TimeTypeName=%s|TimeType=%d|ServerTime=%s|TimeData=%s",
        {MarketTimeTypeToStr(type), ordinal, DateTimeToText(serverTime, false), timeData.ToJsonText(true)},
        true, true, {"", "마켓타임"});
}

TDataDispatch& DataDispatch() {
    // The links and the core reach the same object through this call, so hooks set by the core
    // apply to the frames of both links.
    return ContextOwned<TDataDispatch>();
}

}  // namespace varnok
