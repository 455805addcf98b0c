/*
 * Builds the JSON array frames of the data-server protocol and sorts a parsed frame into a plain
 * command or a channel command. A builder collects its data array, often through one of the Update
 * helpers, and then hands it to NewCmdJA for a direct frame or to NewCmdChannelPublishJA for one
 * addressed to a channel. Fields have no keys, so their position is the protocol: moving or
 * inserting one changes what a reader finds at each index. Several builders take a pointer to the
 * payload and answer a null pointer with a JSON null instead of a frame. Nothing here keeps state
 * between calls.
 */
#include "sessions/Protocols.h"

#include <algorithm>

namespace varnok {

namespace {

using Ex = TMyProtocolsEx;

// The change type travels as the number of its enumerator, so renumbering TItemChangeType changes
// the frames themselves.
int Ord(TItemChangeType AChangeType) {
    return static_cast<int>(AChangeType);
}

// [a, b, ...] as a JSON array.
template <class... Ts>
TJson Arr(Ts&&... AValues) {
    // The fold over the comma operator appends from left to right, so argument order is element
    // order. An argument that is itself an array goes in as one nested element and is not spliced
    // into the outer one.
    TJson ja = TJson::array();
    (ja.push_back(TJson(std::forward<Ts>(AValues))), ...);
    return ja;
}

// Copies a payload for use as one inner element. Anything that is not an array, JSON null
// included, turns into [], so the element keeps its place and the fields after it keep their
// index.
TJson Nested(const TJson& AValue) {
    return TMyProtocols::CloneDataJA(AValue);
}

// [code, [record]]: the data of the per-stock record commands.
TJson CodeAndRecord(const std::string& AStockCode, const TJson& ARecordJA) {
    // For code "A1" and record [5,7] this gives ["A1",[5,7]]; a null record gives ["A1",[]].
    return Arr(AStockCode, Nested(ARecordJA));
}

// [code, changeType, [item]]: the logic and ranking changes put the code first.
TJson CodeFirstChange(const std::string& AStockCode, TItemChangeType AChangeType, const TJson& AItemJA) {
    TJson data = TJson::array();
    // The layout is written once, in the helper, and the direct and the channel builders both take
    // it from there.
    Ex::UpdateSPLogicItemChange(&data, AStockCode, AChangeType, AItemJA);
    return data;
}

// Element 0 of a tick array is read as its stock code. The per-stock tick channels are named from
// it, so a tick whose first field moved would be published under another channel id.
std::string StockCodeOfCheData(const TJson& ACheDataJA) {
    return JA::S(ACheDataJA, 0);
}

}  // namespace

// ---- TMyProtocols ----

TJson TMyProtocols::CloneDataJA(const TJson& ADataJA) {
    // This is where the data slot is forced to be an array: a number, a string, an object or null
    // is replaced by [] without an error.
    return ADataJA.is_array() ? ADataJA : TJson::array();
}

// Same rule for a temporary, but the array is moved instead of deep-copied, which matters for long
// candle or item lists. The caller must not rely on the contents of its variable afterwards.
TJson TMyProtocols::CloneDataJA(TJson&& ADataJA) {
    return ADataJA.is_array() ? TJson(std::move(ADataJA)) : TJson::array();
}

// Gives [command, data], with the user id as a third element only when it is not empty: command 20
// with no data is [20,[]], and for user "u1" it is [20,[],"u1"]. ClassifyProtocol reads only the
// first two elements of such a frame.
TJson TMyProtocols::NewCmdJA(int32_t AMainCmd, const TJson& ADataJA, const std::string& AUserId) {
    TJson ja = Arr(AMainCmd, CloneDataJA(ADataJA));
    if (!AUserId.empty()) ja.push_back(AUserId);
    return ja;
}

// Chosen when the data is a temporary or passed through std::move, as most direct builders do; the
// frame is the same as from the copying overload.
TJson TMyProtocols::NewCmdJA(int32_t AMainCmd, TJson&& ADataJA, const std::string& AUserId) {
    TJson ja = Arr(AMainCmd, CloneDataJA(std::move(ADataJA)));
    if (!AUserId.empty()) ja.push_back(AUserId);
    return ja;
}

// Gives [channel command, channel id, data command, data]. The data is present even when empty,
// because ClassifyProtocol rejects a channel frame with fewer than four elements. The payload is
// taken by const reference and therefore copied.
TJson TMyProtocols::NewCmdChannelJA(int32_t AChannelCmd, const std::string& AChannelId, int32_t ADataCmd,
                                    const TJson& ADataJA) {
    return Arr(AChannelCmd, AChannelId, ADataCmd, CloneDataJA(ADataJA));
}

TJson TMyProtocols::NewCmdChannelSubscribeJA(const std::string& AChannelId, int32_t ADataCmd,
                                             const TJson& ADataJA) {
    // Subscribing uses the full channel layout too, so a data command and its arguments can travel
    // with the subscription.
    return NewCmdChannelJA(ProtoCmd::ChannelSubscribe, AChannelId, ADataCmd, ADataJA);
}

TJson TMyProtocols::NewCmdChannelUnsubscribeJA(const std::string& AChannelId, int32_t ADataCmd,
                                               const TJson& ADataJA) {
    // The channel id must be spelled exactly as it was when subscribing, so both sides should take
    // it from the same ChannelId function.
    return NewCmdChannelJA(ProtoCmd::ChannelUnsubscribe, AChannelId, ADataCmd, ADataJA);
}

TJson TMyProtocols::NewCmdChannelPublishJA(const std::string& AChannelId, int32_t ADataCmd,
                                           const TJson& ADataJA) {
    return NewCmdChannelJA(ProtoCmd::ChannelPublish, AChannelId, ADataCmd, ADataJA);
}

// A quick look at the two ends of the text, without parsing, so a true result does not mean the
// JSON is valid. Trailing blanks and line ends are skipped but leading ones are not: "[20,[]]"
// followed by a line feed passes, while the same text after a space fails. A closing brace is
// accepted as the last character as well.
bool TMyProtocols::IsProtocolText(const std::string& AText) {
    if (AText.empty() || AText.front() != '[') return false;
    const auto last = AText.find_last_not_of(" \t\r\n");
    return last != std::string::npos && (AText[last] == ']' || AText[last] == '}');
}

// Sorts a parsed frame by its first element. On each early return before a Kind is set, the caller
// gets the frame just as TProtocolFrame constructs it, so Kind has to be checked before the other
// fields are used.
TProtocolFrame TMyProtocols::ClassifyProtocol(const TJson& AProtocolJA) {
    TProtocolFrame f;
    const size_t n = JA::Count(AProtocolJA);
    // The shortest frame accepted is a command with its data; an empty array or a lone command
    // number stops here.
    if (n < 2) return f;
    const int32_t v = JA::I(AProtocolJA, 0);
    // The test is a range, so the subscribe number must stay the lowest and the publish number the
    // highest of the channel commands, and no plain command may be numbered between them.
    if (v >= ProtoCmd::ChannelSubscribe && v <= ProtoCmd::ChannelPublish) {
        // A short channel frame is given up here and does not fall through to the plain-command
        // branch, where its channel id would be taken for the data.
        if (n <= 3) return f;
        f.Kind = TProtocolFrame::TKind::fkChannel;
        f.ChannelCmd = v;
        f.ChannelId = JA::S(AProtocolJA, 1);
        f.DataCmd = JA::I(AProtocolJA, 2);
        // DataJA is a pointer, not a copy: the parsed frame has to outlive the result and stay
        // unchanged while the result is in use.
        f.DataJA = &JA::Arr(AProtocolJA, 3);
        return f;
    }
    // Zero and negative numbers are not plain commands. The check comes after the channel range,
    // so it does not affect channel commands.
    if (v <= 0) return f;
    f.Kind = TProtocolFrame::TKind::fkCmd;
    f.Cmd = v;
    f.DataJA = &JA::Arr(AProtocolJA, 1);
    return f;
}

// ---- channel ids ----

std::string TMyProtocolsEx::ChannelId(const std::string& APrefix, const std::string& AName,
                                      const std::string& ASep) {
    // Prefix, separator, name: "RS", "A1" and "|" give "RS|A1". The id is compared as text between
    // publisher and subscriber, so both the prefix and the separator are part of the contract.
    return APrefix + ASep + AName;
}

std::string TMyProtocolsEx::ChannelIdRealtimeStock(const std::string& AStockCode) {
    return ChannelId("RS", AStockCode, "|");
}
std::string TMyProtocolsEx::ChannelIdFastCheData(const std::string& AStockCode) {
    return ChannelId("FC", AStockCode, "|");
}
std::string TMyProtocolsEx::ChannelIdSlowCheData(const std::string& AStockCode) {
    return ChannelId("SC", AStockCode, "|");
}
std::string TMyProtocolsEx::ChannelIdDayMA(const std::string& AStockCode) {
    return ChannelId("DA", AStockCode, "|");
}
std::string TMyProtocolsEx::ChannelIdNewHighPriceData(const std::string& AStockCode) {
    return ChannelId("NH", AStockCode, "|");
}
std::string TMyProtocolsEx::ChannelIdPrevDayCandle(const std::string& AStockCode) {
    return ChannelId("PC", AStockCode, "|");
}
// This id and the two after it join with "/" where the other per-stock ids use "|". The difference
// is part of the id, so evening it out would separate publishers from subscribers.
std::string TMyProtocolsEx::ChannelIdDailySP(const std::string& AStockCode) {
    return ChannelId("SD", AStockCode, "/");
}
std::string TMyProtocolsEx::ChannelIdSPDetail(const std::string& AStockCode) {
    return ChannelId("SP", AStockCode, "/");
}
std::string TMyProtocolsEx::ChannelIdExtChart(const std::string& AStockCode) {
    return ChannelId("ECH", AStockCode, "/");
}
// The device type is part of the name, so one user has a separate channel for each type of device:
// user "u1" on device type "D" gets "UID|u1_D".
std::string TMyProtocolsEx::ChannelIdUserId(const std::string& AUserId, const std::string& ADeviceTypeName) {
    return ChannelId("UID", AUserId + "_" + ADeviceTypeName, "|");
}

// ---- data helpers ----

void TMyProtocolsEx::UpdateDataItemChangeJA(TJson* ABaseJA, int32_t ADataId, const std::string& AItemId,
                                            TItemChangeType AChangeType, const TJson& AItemJA) {
    // Appends to the given array instead of replacing its contents, as the other Update helpers
    // do, so the caller has to start with an empty array for the positions to hold. Result: [data
    // id, item id, change type, [item]].
    if (!ABaseJA) return;
    ABaseJA->push_back(ADataId);
    ABaseJA->push_back(AItemId);
    ABaseJA->push_back(Ord(AChangeType));
    ABaseJA->push_back(Nested(AItemJA));
}

void TMyProtocolsEx::UpdateDataItemJA(TJson* ABaseJA, int32_t ADataId, const std::string& AItemId,
                                      const TJson& AItemJA, int32_t AExtraI) {
    // Result: [data id, item id, [item], extra]. The third element is the item here but the change
    // type in the change layout, so a reader must go by the command before it reads index 2.
    if (!ABaseJA) return;
    ABaseJA->push_back(ADataId);
    ABaseJA->push_back(AItemId);
    ABaseJA->push_back(Nested(AItemJA));
    ABaseJA->push_back(AExtraI);
}

void TMyProtocolsEx::UpdateDataItemsJA(TJson* ABaseJA, int32_t ADataId, const TJson& AItemsJA) {
    // Result: [data id, [items]]. The list stays nested under the id that tells the receiver which
    // store it belongs to.
    if (!ABaseJA) return;
    ABaseJA->push_back(ADataId);
    ABaseJA->push_back(Nested(AItemsJA));
}

void TMyProtocolsEx::UpdateValueChange(TJson* ABaseJA, const std::string& AItemId, int32_t AValueId,
                                       const TJson& ADataJA) {
    // Result: [item id, value id, [data]]. A single value must be handed over inside an array,
    // because a bare number or string would be replaced by [].
    if (!ABaseJA) return;
    ABaseJA->push_back(AItemId);
    ABaseJA->push_back(AValueId);
    ABaseJA->push_back(Nested(ADataJA));
}

void TMyProtocolsEx::UpdateStockSPItemUpdate(TJson* ABaseJA, const std::string& AStockCode,
                                             const TJson* ADataJA) {
    // With no record, nothing is appended, not even the stock code, so the caller's array stays as
    // it was.
    if (!ABaseJA || !ADataJA) return;
    ABaseJA->push_back(AStockCode);
    ABaseJA->push_back(Nested(*ADataJA));
}

void TMyProtocolsEx::UpdateSPLogicItemChange(TJson* ABaseJA, const std::string& AStockCode,
                                             TItemChangeType AChangeType, const TJson& AItemJA) {
    // Result: [code, change type, [item]]. Four kinds of list are written through this body, so a
    // change to the order here alters the frames of all four.
    if (!ABaseJA) return;
    ABaseJA->push_back(AStockCode);
    ABaseJA->push_back(Ord(AChangeType));
    ABaseJA->push_back(Nested(AItemJA));
}

// The four lists share one layout.
void TMyProtocolsEx::UpdateVPLogicItemChange(TJson* ABaseJA, const std::string& AStockCode,
                                             TItemChangeType AChangeType, const TJson& AItemJA) {
    UpdateSPLogicItemChange(ABaseJA, AStockCode, AChangeType, AItemJA);
}
void TMyProtocolsEx::UpdateCRRankLogicItemChange(TJson* ABaseJA, const std::string& AStockCode,
                                                 TItemChangeType AChangeType, const TJson& AItemJA) {
    UpdateSPLogicItemChange(ABaseJA, AStockCode, AChangeType, AItemJA);
}
void TMyProtocolsEx::UpdateVolRankLogicItemChange(TJson* ABaseJA, const std::string& AStockCode,
                                                  TItemChangeType AChangeType, const TJson& AItemJA) {
    UpdateSPLogicItemChange(ABaseJA, AStockCode, AChangeType, AItemJA);
}

void TMyProtocolsEx::UpdateDataSPItemChange(TJson* ABaseJA, TItemChangeType AChangeType,
                                            const std::string& AStockCode, const TJson& ASPDataJA) {
    // Result: [change type, code, [record]], the first two fields the other way round from the
    // logic and ranking changes. The two helpers take the same kinds of arguments and are easy to
    // swap by mistake.
    if (!ABaseJA) return;
    ABaseJA->push_back(Ord(AChangeType));
    ABaseJA->push_back(AStockCode);
    ABaseJA->push_back(Nested(ASPDataJA));
}

void TMyProtocolsEx::UpdateDataStockItemChange(TJson* ABaseJA, TItemChangeType AChangeType,
                                               const std::string& AStockCode, const TJson& AStockItemJA) {
    // Stock items share the layout of supply/demand items; only the command number and the channel
    // chosen by the builder tell them apart.
    UpdateDataSPItemChange(ABaseJA, AChangeType, AStockCode, AStockItemJA);
}

// Appends [market time type, sender time, [data]] and returns the same array, so the call can be
// used inside an expression. It takes a reference, so unlike the pointer helpers it has no null
// case.
TJson& TMyProtocolsEx::UpdateMarketTimeType(TJson& ADataJA, int32_t AMarketTimeType, TDateTime ASenderTime,
                                            const TJson& AMarketTimeDataJA) {
    ADataJA.push_back(AMarketTimeType);
    ADataJA.push_back(DateTimeToJson(ASenderTime));
    ADataJA.push_back(Nested(AMarketTimeDataJA));
    return ADataJA;
}

// ---- builders ----

TJson TMyProtocolsEx::NewCmdChannelStockItems(const TJson* AStockItemsJA) {
    // Without a list the result is JSON null, which the senders' SendFrame treats as nothing to
    // send. An empty list is different: it is published with [] as its data.
    if (!AStockItemsJA) return nullptr;
    return NewCmdChannelPublishJA(ChannelIdStock, ProtoCmd::StockItems, *AStockItemsJA);
}

TJson TMyProtocolsEx::NewCmdStockItemChange(TItemChangeType AChangeType, const std::string& AStockCode,
                                            const TJson* AStockItemJA) {
    // The test has to come before the dereference below. A missing item cancels the whole frame,
    // so a removal sent through here still needs an array, which may be empty.
    if (!AStockItemJA) return nullptr;
    TJson data = TJson::array();
    UpdateDataStockItemChange(&data, AChangeType, AStockCode, *AStockItemJA);
    // Moving the local array picks the overload that does not copy it; data must not be used after
    // this line.
    return NewCmdJA(ProtoCmd::StockItemChange, std::move(data));
}

TJson TMyProtocolsEx::NewCmdChannelStockItemChange(TItemChangeType AChangeType, const std::string& AStockCode,
                                                   const TJson* AStockItemJA) {
    if (!AStockItemJA) return nullptr;
    TJson data = TJson::array();
    UpdateDataStockItemChange(&data, AChangeType, AStockCode, *AStockItemJA);
    // Carries the same data and data command as the direct frame, wrapped for the stock channel.
    return NewCmdChannelPublishJA(ChannelIdStock, ProtoCmd::StockItemChange, data);
}

TJson TMyProtocolsEx::NewCmdChannelSPItems(const TJson* ASPItemsJA) {
    if (!ASPItemsJA) return nullptr;
    return NewCmdChannelPublishJA(ChannelIdSP, ProtoCmd::SPItems, *ASPItemsJA);
}

TJson TMyProtocolsEx::NewCmdSPItemChange(TItemChangeType AChangeType, const std::string& AStockCode,
                                         const TJson* ASPDataJA) {
    // As with stock items, a missing record means no frame at all, not a frame with an empty
    // record.
    if (!ASPDataJA) return nullptr;
    TJson data = TJson::array();
    UpdateDataSPItemChange(&data, AChangeType, AStockCode, *ASPDataJA);
    return NewCmdJA(ProtoCmd::SPItemChange, std::move(data));
}

TJson TMyProtocolsEx::NewCmdChannelSPItemChange(TItemChangeType AChangeType, const std::string& AStockCode,
                                                const TJson* ASPDataJA) {
    if (!ASPDataJA) return nullptr;
    TJson data = TJson::array();
    UpdateDataSPItemChange(&data, AChangeType, AStockCode, *ASPDataJA);
    // The channel builders pass data without std::move because NewCmdChannelJA takes a const
    // reference and copies it anyway.
    return NewCmdChannelPublishJA(ChannelIdSP, ProtoCmd::SPItemChange, data);
}

TJson TMyProtocolsEx::NewCmdCheData(const TJson& ACheDataJA) {
    // The tick array is itself the data, with no stock code put in front, since the code is
    // already its first element.
    return NewCmdJA(ProtoCmd::CheData, ACheDataJA);
}

TJson TMyProtocolsEx::NewCmdChannelCheData(const std::string& AChannelId, const TJson& ACheDataJA) {
    return NewCmdChannelPublishJA(AChannelId, ProtoCmd::CheData, ACheDataJA);
}

TJson TMyProtocolsEx::NewCmdChannelFastCheData(const TJson& ACheDataJA) {
    // The channel is derived from the tick and the tick is sent unchanged, so a tick for "A1" goes
    // to "FC|A1" with "A1" still at index 0.
    return NewCmdChannelCheData(ChannelIdFastCheData(StockCodeOfCheData(ACheDataJA)), ACheDataJA);
}

TJson TMyProtocolsEx::NewCmdChannelSlowCheData(const TJson& ACheDataJA) {
    return NewCmdChannelCheData(ChannelIdSlowCheData(StockCodeOfCheData(ACheDataJA)), ACheDataJA);
}

TJson TMyProtocolsEx::NewCmdChannelFastCheData2(const TJson& ACheDataJA) {
    // Uses one fixed channel for ticks of whatever stock, so a subscriber has to tell the stocks
    // apart by element 0 of the data and not by the channel id.
    return NewCmdChannelCheData(ChannelIdFastCheData2, ACheDataJA);
}

TJson TMyProtocolsEx::NewCmdChannelSlowCheData2(const TJson& ACheDataJA) {
    return NewCmdChannelCheData(ChannelIdSlowCheData2, ACheDataJA);
}

TJson TMyProtocolsEx::NewCmdDayCandle(const std::string& AStockCode, const TJson* ADayCandleJA) {
    if (!ADayCandleJA) return nullptr;
    // The candle is nested as one record after the code; compare the list frame below, where the
    // second element is an array of candles.
    return NewCmdJA(ProtoCmd::DayCandle, CodeAndRecord(AStockCode, *ADayCandleJA));
}

TJson TMyProtocolsEx::NewCmdDayCandles(const std::string& AStockCode, const TJson* ADayCandleListJA,
                                       int32_t AMaxCount) {
    // A missing list and a value that is not an array both give no frame, while an empty array
    // still gives a frame with [code, []].
    if (!ADayCandleListJA || !ADayCandleListJA->is_array()) return nullptr;
    const auto& list = *ADayCandleListJA;
    // Keeps at most AMaxCount candles. Zero and negative counts are handled before the cast,
    // because a negative number turned into size_t would be huge and std::min would then keep the
    // whole list.
    const size_t keep = AMaxCount <= 0 ? 0 : std::min(list.size(), static_cast<size_t>(AMaxCount));
    TJson candles = TJson::array();
    // Copies the tail of the list in its existing order. With 5 candles and a limit of 3, keep is
    // 3 and indexes 2, 3 and 4 are sent; with a limit of 10, keep is 5 and the loop starts at 0.
    // Since keep never exceeds the size, the subtraction cannot wrap below zero.
    for (size_t i = list.size() - keep; i < list.size(); ++i) candles.push_back(list[i]);
    // The candles are moved into the inner array, and that temporary is moved into the frame, so
    // the list is copied only once, in the loop above.
    return NewCmdJA(ProtoCmd::DayCandles, Arr(AStockCode, std::move(candles)));
}

TJson TMyProtocolsEx::NewCmdDayCandlesReq(const std::string& AStockCode) {
    return NewCmdJA(ProtoCmd::ReqDayCandles, Arr(AStockCode));
}

TJson TMyProtocolsEx::NewCmdDayCandleMiniReq(const std::string& AStockCode, int32_t ACandleCount) {
    // The count is sent as given, without a range check; limiting it is left to whoever answers
    // the request.
    return NewCmdJA(ProtoCmd::ReqDayCandlesMini, Arr(AStockCode, ACandleCount));
}

TJson TMyProtocolsEx::NewCmdDayMAItemsReq() {
    return NewCmdJA(ProtoCmd::ReqDayMAItems);
}

TJson TMyProtocolsEx::NewCmdDayMAItems(const TJson& ADayMAItemsJA) {
    return NewCmdJA(ProtoCmd::DayMAItems, ADayMAItemsJA);
}

TJson TMyProtocolsEx::NewCmdChannelNewHighPriceData(const std::string& AStockCode,
                                                    const TJson& ANewHighPriceDataJA) {
    // The stock code appears in the channel id and again in the data, so a handler that sees only
    // the data still knows the stock.
    return NewCmdChannelPublishJA(ChannelIdNewHighPriceData(AStockCode), ProtoCmd::NewHighPriceData,
                                  CodeAndRecord(AStockCode, ANewHighPriceDataJA));
}

TJson TMyProtocolsEx::NewCmdPrevDayCandleReq(const std::string& AStockCode) {
    return NewCmdJA(ProtoCmd::ReqPrevDayCandle, Arr(AStockCode));
}

TJson TMyProtocolsEx::NewCmdPrevDayCandle(const std::string& AStockCode, const TJson* ADayCandleJA,
                                          int32_t AStdPrice) {
    if (!ADayCandleJA) return nullptr;
    TJson data = CodeAndRecord(AStockCode, *ADayCandleJA);
    // The standard price goes after the record, giving [code, [candle], price]. Readers that look
    // only at the first two elements are not affected by it.
    data.push_back(AStdPrice);
    return NewCmdJA(ProtoCmd::PrevDayCandle, std::move(data));
}

TJson TMyProtocolsEx::NewCmdCandle(const std::string& AStockCode, const TJson& ACandleJA) {
    // Uses the same command number as NewCmdPrevDayCandle but sends two elements, without a
    // standard price. A reader of this command must check the count before it takes index 2.
    return NewCmdJA(ProtoCmd::PrevDayCandle, CodeAndRecord(AStockCode, ACandleJA));
}

TJson TMyProtocolsEx::NewCmdChannelPrevDayCandle(const std::string& AStockCode, const TJson* ADayCandleJA) {
    if (!ADayCandleJA) return nullptr;
    // The published form carries no standard price either, only the code and the candle.
    return NewCmdChannelPublishJA(ChannelIdPrevDayCandle(AStockCode), ProtoCmd::PrevDayCandle,
                                  CodeAndRecord(AStockCode, *ADayCandleJA));
}

TJson TMyProtocolsEx::NewCmdFinanceData(const std::string& AStockCode, const TJson& AFinanceDataJA) {
    return NewCmdJA(ProtoCmd::FinanceData, CodeAndRecord(AStockCode, AFinanceDataJA));
}

TJson TMyProtocolsEx::NewCmdStockFinanceData(const std::string& AStockCode,
                                             const TJson& AStockFinanceDataJA) {
    return NewCmdJA(ProtoCmd::StockFinanceData, CodeAndRecord(AStockCode, AStockFinanceDataJA));
}

TJson TMyProtocolsEx::NewCmdWhiteCLReq() {
    return NewCmdJA(ProtoCmd::ReqWhiteCL);
}
TJson TMyProtocolsEx::NewCmdWhiteCL(const TJson& AWhiteCLJA) {
    // The list is the data array itself, with no id or code around it, so its entries start at
    // index 0.
    return NewCmdJA(ProtoCmd::WhiteCL, AWhiteCLJA);
}
TJson TMyProtocolsEx::NewCmdBlackListCLReq() {
    return NewCmdJA(ProtoCmd::ReqBlackList);
}
TJson TMyProtocolsEx::NewCmdBliackList(const TJson& ABlackListJA) {
    return NewCmdJA(ProtoCmd::BlackList, ABlackListJA);
}

TJson TMyProtocolsEx::NewCmdStockSPItemUpdate(const std::string& AStockCode, const TJson* ASPDataJA) {
    TJson data = TJson::array();
    // A null record does not cancel this frame, unlike in the item-change builders: the helper
    // appends nothing and the command goes out with [] as its data.
    UpdateStockSPItemUpdate(&data, AStockCode, ASPDataJA);
    return NewCmdJA(ProtoCmd::StockSPItemUpdate, std::move(data));
}

TJson TMyProtocolsEx::NewCmdChannelStockSPItemUpdate(const std::string& AStockCode, const TJson* ASPDataJA) {
    TJson data = TJson::array();
    // Behaves the same for a null record: an empty data array is still published on the stock
    // channel.
    UpdateStockSPItemUpdate(&data, AStockCode, ASPDataJA);
    return NewCmdChannelPublishJA(ChannelIdStock, ProtoCmd::StockSPItemUpdate, data);
}

TJson TMyProtocolsEx::NewCmdChannelStockGoldenCrossDataUpdate(const std::string& AStockCode,
                                                              const TJson& AGoldenCrossDataJA) {
    // Both cross updates go to the general data channel, so a subscriber tells them apart by the
    // data command and not by the channel id.
    return NewCmdChannelPublishJA(ChannelIdData, ProtoCmd::GoldenCrossDataUpdate,
                                  CodeAndRecord(AStockCode, AGoldenCrossDataJA));
}

TJson TMyProtocolsEx::NewCmdChannelStockDeadCrossDataUpdate(const std::string& AStockCode,
                                                            const TJson& ADeadCrossDataJA) {
    return NewCmdChannelPublishJA(ChannelIdData, ProtoCmd::DeadCrossDataUpdate,
                                  CodeAndRecord(AStockCode, ADeadCrossDataJA));
}

TJson TMyProtocolsEx::NewCmdSPLogicItems(const TJson& AItemsJA) {
    // The whole list is the data, whereas NewCmdDataItems nests its list behind a data id.
    return NewCmdJA(ProtoCmd::SPLogicItems, AItemsJA);
}

TJson TMyProtocolsEx::NewCmdSPLogicItemChange(const std::string& AStockCode, TItemChangeType AChangeType,
                                              const TJson& AItemJA) {
    return NewCmdJA(ProtoCmd::SPLogicItemChange, CodeFirstChange(AStockCode, AChangeType, AItemJA));
}

TJson TMyProtocolsEx::NewCmdChannelSPLogicItemChange(const std::string& AStockCode,
                                                     TItemChangeType AChangeType, const TJson& AItemJA) {
    // Each kind of logic list has its own channel. The data matches the direct frame, so one
    // reader can serve both.
    return NewCmdChannelPublishJA(ChannelIdSPLogic, ProtoCmd::SPLogicItemChange,
                                  CodeFirstChange(AStockCode, AChangeType, AItemJA));
}

TJson TMyProtocolsEx::NewCmdVPLogicItems(const TJson& AItemsJA) {
    return NewCmdJA(ProtoCmd::VPLogicItems, AItemsJA);
}

TJson TMyProtocolsEx::NewCmdVPLogicItemChange(const std::string& AStockCode, TItemChangeType AChangeType,
                                              const TJson& AItemJA) {
    return NewCmdJA(ProtoCmd::VPLogicItemChange, CodeFirstChange(AStockCode, AChangeType, AItemJA));
}

TJson TMyProtocolsEx::NewCmdChannelVPLogicItemChange(const std::string& AStockCode,
                                                     TItemChangeType AChangeType, const TJson& AItemJA) {
    return NewCmdChannelPublishJA(ChannelIdVPLogic, ProtoCmd::VPLogicItemChange,
                                  CodeFirstChange(AStockCode, AChangeType, AItemJA));
}

TJson TMyProtocolsEx::NewCmdCRRankLogicItemChange(const std::string& AStockCode, TItemChangeType AChangeType,
                                                  const TJson& AItemJA) {
    return NewCmdJA(ProtoCmd::CRRankLogicItemChange, CodeFirstChange(AStockCode, AChangeType, AItemJA));
}

TJson TMyProtocolsEx::NewCmdChannelCRRankLogicItemChange(const std::string& AStockCode,
                                                         TItemChangeType AChangeType, const TJson* AItemJA) {
    // The item may be missing here. A null pointer becomes JSON null and then [], so the code and
    // the change type are still published, for example ["A1", change type, []].
    return NewCmdChannelPublishJA(ChannelIdCRRank, ProtoCmd::CRRankLogicItemChange,
                                  CodeFirstChange(AStockCode, AChangeType, AItemJA ? *AItemJA : TJson()));
}

TJson TMyProtocolsEx::NewCmdVolRankLogicItemChange(const std::string& AStockCode, TItemChangeType AChangeType,
                                                   const TJson& AItemJA) {
    return NewCmdJA(ProtoCmd::VolRankLogicItemChange, CodeFirstChange(AStockCode, AChangeType, AItemJA));
}

TJson TMyProtocolsEx::NewCmdChannelVolRankLogicItemChange(const std::string& AStockCode,
                                                          TItemChangeType AChangeType, const TJson* AItemJA) {
    // Same handling of a missing item as in the CRRank version: the change is announced with an
    // empty item and not dropped.
    return NewCmdChannelPublishJA(ChannelIdVolRank, ProtoCmd::VolRankLogicItemChange,
                                  CodeFirstChange(AStockCode, AChangeType, AItemJA ? *AItemJA : TJson()));
}

TJson TMyProtocolsEx::NewCmdMarketStatusData(const TJson& AMarketStatusDataJA) {
    return NewCmdJA(ProtoCmd::MarketStatusData, AMarketStatusDataJA);
}

TJson TMyProtocolsEx::NewCmdChannelMarketStatusData(const TJson& AMarketStatusDataJA) {
    // Shares the stock channel with stock items, their changes and value changes, so the data
    // command decides how the data is read.
    return NewCmdChannelPublishJA(ChannelIdStock, ProtoCmd::MarketStatusData, AMarketStatusDataJA);
}

TJson TMyProtocolsEx::NewCmdDataItemsReq(int32_t ADataId, int32_t AMaxCount, const TJson* ADataJA) {
    TJson data = Arr(ADataId, AMaxCount);
    // The third element exists only when a pointer is given, so the element count tells "no
    // filter" from an empty one. A filter that is not an array arrives as [], not as absent.
    if (ADataJA) data.push_back(Nested(*ADataJA));
    return NewCmdJA(ProtoCmd::ReqDataItems, std::move(data));
}

TJson TMyProtocolsEx::NewCmdDataItems(int32_t ADataId, const TJson& AItemsJA) {
    TJson data = TJson::array();
    UpdateDataItemsJA(&data, ADataId, AItemsJA);
    return NewCmdJA(ProtoCmd::DataItems, std::move(data));
}

TJson TMyProtocolsEx::NewCmdChannelDataItems(int32_t ADataId, const TJson& AItemsJA) {
    TJson data = TJson::array();
    UpdateDataItemsJA(&data, ADataId, AItemsJA);
    // Lists of different data ids share this one channel; the id in element 0 of the data says
    // which store the list is for.
    return NewCmdChannelPublishJA(ChannelIdData, ProtoCmd::DataItems, data);
}

TJson TMyProtocolsEx::NewCmdDataItemReq(int32_t ADataId, const std::string& AItemId, int32_t AExtraI) {
    // A request carries the extra number at index 2, while the DataItem frame has the item there
    // and the extra number at index 3.
    return NewCmdJA(ProtoCmd::ReqDataItem, Arr(ADataId, AItemId, AExtraI));
}

TJson TMyProtocolsEx::NewCmdDataItemChange(int32_t ADataId, const std::string& AItemId,
                                           TItemChangeType AChangeType, const TJson& AItemJA) {
    TJson data = TJson::array();
    UpdateDataItemChangeJA(&data, ADataId, AItemId, AChangeType, AItemJA);
    // The numbers 16, "A1", a change type and item [5] become the data [16,"A1",change type,[5]].
    return NewCmdJA(ProtoCmd::DataItemChange, std::move(data));
}

TJson TMyProtocolsEx::NewCmdChannelDataItemChange(int32_t ADataId, const std::string& AItemId,
                                                  TItemChangeType AChangeType, const TJson& AItemJA) {
    TJson data = TJson::array();
    UpdateDataItemChangeJA(&data, ADataId, AItemId, AChangeType, AItemJA);
    return NewCmdChannelPublishJA(ChannelIdData, ProtoCmd::DataItemChange, data);
}

TJson TMyProtocolsEx::NewCmdDataItem(int32_t ADataId, const std::string& AItemId, const TJson& AItemJA,
                                     int32_t AExtraI) {
    TJson data = TJson::array();
    // The extra number is passed through untouched and lands last.
    UpdateDataItemJA(&data, ADataId, AItemId, AItemJA, AExtraI);
    return NewCmdJA(ProtoCmd::DataItem, std::move(data));
}

TJson TMyProtocolsEx::NewCmdChannelStockThemes(const TJson& AStockThemesJA) {
    return NewCmdChannelPublishJA(ChannelIdStockThemes, ProtoCmd::StockThemes, AStockThemesJA);
}

TJson TMyProtocolsEx::NewCmdValueChange(const std::string& AItemId, int32_t AValueId, const TJson& ADataJA) {
    TJson data = TJson::array();
    UpdateValueChange(&data, AItemId, AValueId, ADataJA);
    return NewCmdJA(ProtoCmd::ValueChange, std::move(data));
}

TJson TMyProtocolsEx::NewCmdChannelValueChange(const std::string& AItemId, int32_t AValueId,
                                               const TJson& ADataJA) {
    TJson data = TJson::array();
    UpdateValueChange(&data, AItemId, AValueId, ADataJA);
    // Value changes are published on the stock channel, not on the general data channel that the
    // data-item changes use.
    return NewCmdChannelPublishJA(ChannelIdStock, ProtoCmd::ValueChange, data);
}

TJson TMyProtocolsEx::NewCmdTerminateApp(const std::string& AMsg) {
    // The message is wrapped in an array of one, because a bare string in the data slot would be
    // replaced by [].
    return NewCmdJA(ProtoCmd::TerminateApp, Arr(AMsg));
}

TJson TMyProtocolsEx::NewCmdChannelMarketTimeType(int32_t AMarketTimeType, TDateTime ASenderTime,
                                                  const TJson& AMarketTimeDataJA) {
    TJson data = TJson::array();
    // The sender time comes from the caller and no clock is read here, so the caller decides which
    // moment the frame reports.
    UpdateMarketTimeType(data, AMarketTimeType, ASenderTime, AMarketTimeDataJA);
    return NewCmdChannelPublishJA(ChannelIdSystem, ProtoCmd::MarketTimeType, data);
}

}  // namespace varnok
