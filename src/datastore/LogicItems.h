#pragma once
// The two signal lists, one entry per stock with the servers' verdict on it: the chart signals
// (VPLogicItems, data id 12, "차트급소", data/VPLogic.json) and the supply/demand signals
// (SPLogicItems, data id 10, "수급주문", data/splogic.json), which also carry the stock's supply/demand
// record. Each announces with message classes of its own, the list as sender; the Item of a change
// message is the list's element, shared, so it stays readable after the removal it announces.

#include <string>

#include "datastore/DataSetKit.h"
#include "datastore/LogicTypes.h"
#include "foundation/DataTypesSP.h"

namespace varnok {

// A chart-signal entry: [stock code, verdict array].
struct TVPLogicData : public TJAForm<TVPLogicData> {
    std::string FStockCode;
    TLogicResult FLogicResult;
    TDateTime FDeleteTimeStamp = 0;  // no part of the JSON form; 0 after every reading

    // From the empty record; false for fewer than two elements.
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TVPLogicData>::ToJA;
    const std::string& Key() const { return FStockCode; }
    bool IsSame(const TVPLogicData& AData) const;
};

// A supply/demand-signal entry: [stock code, TSPData array, verdict array].
struct TSPLogicData : public TJAForm<TSPLogicData> {
    std::string FStockCode;
    TSPData FSPData;
    TLogicResult FLogicResult;
    TDateTime FDeleteTimeStamp = 0;  // no part of the JSON form; 0 after every reading

    // From the empty record; false for fewer than three elements.
    bool FromJA(const TJson& AJA);
    void ToJA(TJson& AJA) const;
    using TJAForm<TSPLogicData>::ToJA;
    const std::string& Key() const { return FStockCode; }
    bool IsSame(const TSPLogicData& AData) const;
};

class TMsgVPLogicItemChange : public TMsgOwnItemChange<TVPLogicData> {};
class TMsgVPLogicItemsLoaded : public TMessageBase {};
class TMsgVPLogicItemsBeginUpdate : public TMessageBase {};
class TMsgVPLogicItemsEndUpdate : public TMessageBase {};

class TMsgSPLogicItemChange : public TMsgOwnItemChange<TSPLogicData> {};
class TMsgSPLogicItemsLoaded : public TMessageBase {};
class TMsgSPLogicItemsBeginUpdate : public TMessageBase {};
class TMsgSPLogicItemsEndUpdate : public TMessageBase {};

class TVPLogicItems : public TOwnMsgDataSet<TVPLogicData, TMsgVPLogicItemChange, TMsgVPLogicItemsLoaded,
                                            TMsgVPLogicItemsBeginUpdate, TMsgVPLogicItemsEndUpdate> {
  public:
    TVPLogicItems();
};

class TSPLogicItems : public TOwnMsgDataSet<TSPLogicData, TMsgSPLogicItemChange, TMsgSPLogicItemsLoaded,
                                            TMsgSPLogicItemsBeginUpdate, TMsgSPLogicItemsEndUpdate> {
  public:
    TSPLogicItems();
};

TVPLogicItems& VPLogicItems();
TSPLogicItems& SPLogicItems();

}  // namespace varnok
