/*
 * Keeps the index chart lists and turns their rows into the arrays a chart takes. SortEx orders a
 * list by the time text of its records, and both LastestData and the ToChartJA methods follow the
 * list order, so their results are in time order only if the list is. The static lookups map a
 * data id or a market to the matching list, which the accessors at the end reach through
 * ContextOwned.
 */
#include "itemlists/IndexChartLists.h"

#include "foundation/ProcessContext.h"

namespace varnok {

using namespace itemarrays;

// ---- 510, 512 -----------------------------------------------------------------------------------

TMChartDataItems::TMChartDataItems(int ADataId, const std::string& ADataName)
    : TRecordItems(ADataId, ADataName, "TMChartDataItems") {}

TMChartData TMChartDataItems::LastestData() const {
    // The lock spans the count, the fetch and the copy, so the index still fits the list when it
    // is used.
    Lock();
    const TItemPtr last = GetItems(GetCount() - 1);
    TMChartData data = last ? last->Data() : TMChartData();
    Unlock();
    return data;
}

std::string TMChartDataItems::LastestTimeText() const {
    const TMChartData data = LastestData();
    // The time is taken from a copy, so the list may change after LastestData returns without
    // affecting it.
    return data.IsValid() ? data.T : std::string();
}

void TMChartDataItems::SortEx() {
    itemlists::SortStoreItems<TMChartData>(*this, [](const TItemPtr& A, const TItemPtr& B) {
        // Text order equals time order only while the times have the same width: "09:05" comes
        // before "10:00", but "9:05" would come after it.
        return CompareTextAscii(A->Data().T, B->Data().T);
    });
}

void TMChartDataItems::ToChartJA(TJson& AJA) const {
    if (AJA.is_null()) return;
    // Points are added behind what AJA already holds; it is not emptied first.
    Iterate([&AJA](const TItemPtr& AItem, bool&) { AJA.push_back(AItem->Data().ToJA()); });
}

TMChartDataItems* TMChartDataItems::GetMChartDataItems(int ADataId) {
    switch (ADataId) {
        case 510:
            return &MChartDataItemsKospi();
        case 512:
            return &MChartDataItemsKosdaq();
        default:
            return nullptr;
    }
}

// ---- 232, 234 -----------------------------------------------------------------------------------

TIndexSPMChartItems::TIndexSPMChartItems(int ADataId, const std::string& ADataName,
                                         TIndexChartMarketType AMarketType)
    : TRecordItems(ADataId, ADataName, "TIndexSPMChartItems"), FMarketType(AMarketType) {}

void TIndexSPMChartItems::SortEx() {
    itemlists::SortStoreItems<TIndexSPMChartData>(*this, [](const TItemPtr& A, const TItemPtr& B) {
        return CompareTextAscii(A->Data().Time, B->Data().Time);
    });
}

void TIndexSPMChartItems::ToChartJA(TIndexSPMChartType AChartType, TJson& AJA) const {
    if (AJA.is_null()) return;
    Iterate([&](const TItemPtr& AItem, bool&) {
        const TIndexSPMChartData& d = AItem->Data();
        std::string time = d.Time;
        // Works on the copy, so the record keeps its colons. A minute "09:01" with a fore amount
        // of -120 becomes ["0901", -120] for isFore.
        std::erase(time, ':');
        int32_t value = 0;
        switch (AChartType) {
            case isFore:
                value = d.fore;
                break;
            case isAnt:
                value = d.ant;
                break;
            case isGigwan:
                value = d.gigwan;
                break;
            // Another series still adds its point, with the value 0, so the number of points is
            // the same for each chart type.
            default:
                break;
        }
        AJA.push_back(TJson::array({time, value}));
    });
}

TJson TIndexSPMChartItems::ToChartJA(TIndexSPMChartType AChartType) const {
    // Starts from an empty array, not from null, as the other overload would return at once and
    // add nothing.
    TJson ja = TJson::array();
    ToChartJA(AChartType, ja);
    return ja;
}

// This static method hides the base class's GetItems by index, so calls by index on this class
// have to name the base.
TIndexSPMChartItems* TIndexSPMChartItems::GetItems(TIndexChartMarketType AMarketType) {
    switch (AMarketType) {
        case imKOSPI:
            return &IndexSPMChartItemsKospi();
        case imKOSDAQ:
            return &IndexSPMChartItemsKosdaq();
    }
    // Reached for a value that is neither of the two markets, so callers have to check for null.
    return nullptr;
}

// ---- 236 ----------------------------------------------------------------------------------------

TIndexSPSimpleItems::TIndexSPSimpleItems()
    : TRecordItems(236, "국내수급차트_지수(324021)", "TIndexSPSimpleItems") {}

TMChartDataItems& MChartDataItemsKospi() {
    // The accessor's own address is a template argument, which gives 510 and 512 separate
    // instantiations of ContextOwned although both lists are of the same class.
    return ContextOwned<TMChartDataItems, &MChartDataItemsKospi>(510, "코스피 1분봉");
}

TMChartDataItems& MChartDataItemsKosdaq() {
    return ContextOwned<TMChartDataItems, &MChartDataItemsKosdaq>(512, "코스닥 1분봉");
}

TIndexSPMChartItems& IndexSPMChartItemsKospi() {
    // Id and market have to agree with GetItems, which picks the list by market alone: 232 goes
    // with imKOSPI and 234 with imKOSDAQ.
    return ContextOwned<TIndexSPMChartItems, &IndexSPMChartItemsKospi>(232, "국내수급차트(324020)-코스피",
                                                                       imKOSPI);
}

TIndexSPMChartItems& IndexSPMChartItemsKosdaq() {
    return ContextOwned<TIndexSPMChartItems, &IndexSPMChartItemsKosdaq>(234, "국내수급차트(324020)-코스닥",
                                                                        imKOSDAQ);
}

TIndexSPSimpleItems& IndexSPSimpleItems() {
    return ContextOwned<TIndexSPSimpleItems>();
}

}  // namespace varnok
