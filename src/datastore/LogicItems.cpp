/*
 * Turns signal entries into positional JSON arrays and back, and sets up the two lists that hold
 * them, each with its own data id, name and file. Reading checks the length, takes the stock code
 * and hands the nested arrays to the parts' own FromJA; writing appends the parts in the order
 * that reading expects, so the two must change together.
 */
#include "datastore/LogicItems.h"

#include "foundation/ProcessContext.h"
#include "foundation/RecordUtil.h"

namespace varnok {

namespace {

// A nested array of an entry: null reads as the empty array; any other kind raises.
const TJson& NestedOrEmpty(const TJson& AJA, size_t AIndex) {
    static const TJson kEmpty = TJson::array();
    const TJson& element = JA::At(AJA, AIndex);
    return element.is_null() ? kEmpty : JA::Arr(AJA, AIndex);
}

}  // namespace

// The record is emptied before the length check, so a short array returns false and leaves nothing
// of the former entry. The verdict is therefore read over a blank one, and its FIsChanged tells a
// difference from blank, not from the stock's previous verdict.
bool TVPLogicData::FromJA(const TJson& AJA) {
    *this = TVPLogicData();
    if (JA::Count(AJA) < 2) return false;
    FStockCode = JA::S(AJA, 0);
    FLogicResult.FromJA(NestedOrEmpty(AJA, 1));
    return true;
}

void TVPLogicData::ToJA(TJson& AJA) const {
    if (!recordutil::CanAppend(AJA)) return;
    AJA.push_back(FStockCode);
    AJA.push_back(FLogicResult.ToJA());
}

bool TVPLogicData::IsSame(const TVPLogicData& AData) const {
    return FStockCode == AData.FStockCode && FLogicResult.IsSame(AData.FLogicResult);
}

bool TSPLogicData::FromJA(const TJson& AJA) {
    *this = TSPLogicData();
    if (JA::Count(AJA) < 3) return false;
    FStockCode = JA::S(AJA, 0);
    FSPData.FromJA(NestedOrEmpty(AJA, 1));
    // A null verdict arrives as an empty array, which TLogicResult::FromJA ignores, so it stays
    // blank.
    FLogicResult.FromJA(NestedOrEmpty(AJA, 2));
    return true;
}

void TSPLogicData::ToJA(TJson& AJA) const {
    if (!recordutil::CanAppend(AJA)) return;
    AJA.push_back(FStockCode);
    AJA.push_back(FSPData.ToJA());
    AJA.push_back(FLogicResult.ToJA());
}

bool TSPLogicData::IsSame(const TSPLogicData& AData) const {
    return FStockCode == AData.FStockCode && FSPData.IsSame(AData.FSPData) &&
           FLogicResult.IsSame(AData.FLogicResult);
}

TVPLogicItems::TVPLogicItems() : TOwnMsgDataSet(12, "차트급소", "TVPLogicItems", true) {
    SetFileName(BaseDir() + "data/VPLogic.json");
}

TSPLogicItems::TSPLogicItems() : TOwnMsgDataSet(10, "수급주문", "TSPLogicItems", true) {
    SetFileName(BaseDir() + "data/splogic.json");
}

TVPLogicItems& VPLogicItems() {
    return ContextOwned<TVPLogicItems>();
}

TSPLogicItems& SPLogicItems() {
    return ContextOwned<TSPLogicItems>();
}

}  // namespace varnok
