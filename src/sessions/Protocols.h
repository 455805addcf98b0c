#pragma once
// The protocol of the data server and the market-data broker: every WebSocket text frame and every
// broker payload is one JSON array, written as compact text.
//   plain command:   [cmd, data] or [cmd, data, userId]
//   channel command: [channelCmd, channelId, dataCmd, data]   (channelCmd 1 subscribe, 2 unsubscribe, 3
//   publish)
// The builders return a new frame; a data array handed in is copied (pass an rvalue to hand it
// over without a copy). A record or store is handed in as its array form (its ToJA); ArrayForm()
// gives that form of any record with ToJA(TJson&). Builders that have nothing to send when their
// source is missing take it by pointer and then return a null value: no frame.

#include <cstdint>
#include <string>

#include "foundation/Core.h"
#include "foundation/ItemChangeType.h"
#include "foundation/JsonRW.h"

namespace varnok {

// Command ids. One table serves plain commands and the data commands of channel publishes.
namespace ProtoCmd {
inline constexpr int32_t ChannelSubscribe = 1;
inline constexpr int32_t ChannelUnsubscribe = 2;
inline constexpr int32_t ChannelPublish = 3;

inline constexpr int32_t ReqStockItems = 20;
inline constexpr int32_t StockItems = 22;
inline constexpr int32_t StockItemChange = 24;
inline constexpr int32_t ReqStockItemsSimple = 26;
inline constexpr int32_t StockItemsSimple = 27;
inline constexpr int32_t StockItemChangeSimple = 28;
inline constexpr int32_t ReqStockItemSimple = 29;
inline constexpr int32_t ReqSPItems = 30;
inline constexpr int32_t SPItems = 32;
inline constexpr int32_t SPItemChange = 34;
inline constexpr int32_t CheData = 40;
inline constexpr int32_t DayCandle = 50;
inline constexpr int32_t DayCandles = 52;
inline constexpr int32_t ReqDayCandles = 54;
inline constexpr int32_t ReqDayCandlesMini = 56;
inline constexpr int32_t ReqDayMAItems = 60;
inline constexpr int32_t DayMAItems = 62;
inline constexpr int32_t DayMAItemChange = 64;
inline constexpr int32_t NewHighPriceData = 70;
inline constexpr int32_t ReqPrevDayCandle = 80;
inline constexpr int32_t PrevDayCandle = 82;
inline constexpr int32_t ReqPrevDayCandles = 84;
inline constexpr int32_t FinanceData = 90;
inline constexpr int32_t StockFinanceData = 92;
inline constexpr int32_t ReqWhiteCL = 100;
inline constexpr int32_t WhiteCL = 102;
inline constexpr int32_t ReqBlackList = 110;
inline constexpr int32_t BlackList = 112;
inline constexpr int32_t StockSPItemUpdate = 130;
inline constexpr int32_t GoldenCrossDataUpdate = 140;
inline constexpr int32_t DeadCrossDataUpdate = 142;
inline constexpr int32_t ReqSPLogicItems = 150;
inline constexpr int32_t SPLogicItems = 152;
inline constexpr int32_t SPLogicItemChange = 154;
inline constexpr int32_t ReqVPLogicItems = 160;
inline constexpr int32_t VPLogicItems = 162;
inline constexpr int32_t VPLogicItemChange = 164;
inline constexpr int32_t ReqMarketStatusData = 170;
inline constexpr int32_t MarketStatusData = 172;
inline constexpr int32_t ClearData = 180;
inline constexpr int32_t ReqDataItems = 190;
inline constexpr int32_t DataItems = 192;
inline constexpr int32_t ReqDataItem = 194;
inline constexpr int32_t DataItemNewestValue = 195;
inline constexpr int32_t DataItemChange = 196;
inline constexpr int32_t DataItem = 198;
inline constexpr int32_t ReqStockThemes = 200;
inline constexpr int32_t StockThemes = 202;
inline constexpr int32_t ReqCRRankLogicItems = 210;
inline constexpr int32_t CRRankLogicItems = 212;
inline constexpr int32_t CRRankLogicItemChange = 214;
inline constexpr int32_t ReqVolRankLogicItems = 215;
inline constexpr int32_t VolRankLogicItems = 216;
inline constexpr int32_t VolRankLogicItemChange = 217;
inline constexpr int32_t ValueChange = 220;
inline constexpr int32_t EchoTest = 230;
inline constexpr int32_t TerminateApp = 260;
inline constexpr int32_t ReqStockItemsCompact = 270;
inline constexpr int32_t StockItemsCompact = 272;
inline constexpr int32_t UpdateStockItemStdPrice = 280;
inline constexpr int32_t LoginReq = 290;
inline constexpr int32_t LoginResp = 292;
inline constexpr int32_t LoginOnOtherDevice = 294;
inline constexpr int32_t Push = 300;
inline constexpr int32_t ReqTime = 330;
inline constexpr int32_t TimeResp = 331;
inline constexpr int32_t Alarm = 332;
inline constexpr int32_t MarketTimeType = 340;
inline constexpr int32_t MarketTimeTypeUpdate = 342;
inline constexpr int32_t Logout = 354;

// Data ids the senders name themselves.
inline constexpr int32_t DataIdDailySP = 16;
inline constexpr int32_t DataIdKWFilterStockItems = 242;
}  // namespace ProtoCmd

// A received frame, classified.
struct TProtocolFrame {
    enum class TKind { fkIgnored, fkCmd, fkChannel };
    TKind Kind = TKind::fkIgnored;
    int32_t Cmd = 0;         // plain command id
    int32_t ChannelCmd = 0;  // 1, 2 or 3
    std::string ChannelId;
    int32_t DataCmd = 0;
    const TJson* DataJA = nullptr;  // points into the frame
};

class TMyProtocols {
  public:
    // A copy of a data array; [] for a missing (null) or non-array value.
    static TJson CloneDataJA(const TJson& ADataJA);
    static TJson CloneDataJA(TJson&& ADataJA);

    // [AMainCmd, data or [], AUserId]; the user id only when not empty.
    static TJson NewCmdJA(int32_t AMainCmd, const TJson& ADataJA = nullptr, const std::string& AUserId = {});
    static TJson NewCmdJA(int32_t AMainCmd, TJson&& ADataJA, const std::string& AUserId = {});
    // [AChannelCmd, AChannelId, ADataCmd, data or []].
    static TJson NewCmdChannelJA(int32_t AChannelCmd, const std::string& AChannelId, int32_t ADataCmd,
                                 const TJson& ADataJA = nullptr);
    static TJson NewCmdChannelSubscribeJA(const std::string& AChannelId, int32_t ADataCmd = 0,
                                          const TJson& ADataJA = nullptr);
    static TJson NewCmdChannelUnsubscribeJA(const std::string& AChannelId, int32_t ADataCmd = 0,
                                            const TJson& ADataJA = nullptr);
    static TJson NewCmdChannelPublishJA(const std::string& AChannelId, int32_t ADataCmd,
                                        const TJson& ADataJA = nullptr);

    // Reading a received text: only a text that begins with "[" and, trimmed, ends with "]" or "}"
    // is taken (others are dropped without a word).
    static bool IsProtocolText(const std::string& AText);
    // Classifies a parsed frame: fewer than 2 elements, a channel command (1..3) of 3 elements or
    // fewer, and a command id of 0 or less are ignored. A missing or mistyped element raises
    // EJsonConversion. Elements after the data of a plain command are not read.
    static TProtocolFrame ClassifyProtocol(const TJson& AProtocolJA);

    // The array form of any record with ToJA(TJson&).
    template <class TRecord>
    static TJson ArrayForm(const TRecord& ARecord) {
        TJson ja = TJson::array();
        ARecord.ToJA(ja);
        return ja;
    }
};

class TMyProtocolsEx : public TMyProtocols {
  public:
    // ---- channel ids ----
    static std::string ChannelId(const std::string& APrefix, const std::string& AName,
                                 const std::string& ASep);
    static std::string ChannelIdRealtimeStock(const std::string& AStockCode);     // RS|code
    static std::string ChannelIdFastCheData(const std::string& AStockCode);       // FC|code
    static std::string ChannelIdSlowCheData(const std::string& AStockCode);       // SC|code
    static std::string ChannelIdDayMA(const std::string& AStockCode);             // DA|code
    static std::string ChannelIdNewHighPriceData(const std::string& AStockCode);  // NH|code
    static std::string ChannelIdPrevDayCandle(const std::string& AStockCode);     // PC|code
    static std::string ChannelIdDailySP(const std::string& AStockCode);           // SD/code
    static std::string ChannelIdSPDetail(const std::string& AStockCode);          // SP/code
    static std::string ChannelIdExtChart(const std::string& AStockCode);          // ECH/code
    // UID|<user id>_<device type name>
    static std::string ChannelIdUserId(const std::string& AUserId, const std::string& ADeviceTypeName);

    static constexpr const char* ChannelIdFastCheDataAll = "FC";
    static constexpr const char* ChannelIdSlowCheDataAll = "SC";
    static constexpr const char* ChannelIdFastCheData2 = "/sise/fast/";
    static constexpr const char* ChannelIdSlowCheData2 = "/sise/slow/";
    // The fixed channels of the publish builders.
    static constexpr const char* ChannelIdStock = "CS";
    static constexpr const char* ChannelIdSP = "CP";
    static constexpr const char* ChannelIdData = "CD";
    static constexpr const char* ChannelIdSPLogic = "LSP";
    static constexpr const char* ChannelIdVPLogic = "LVP";
    static constexpr const char* ChannelIdCRRank = "LCR";
    static constexpr const char* ChannelIdVolRank = "LVL";
    static constexpr const char* ChannelIdStockThemes = "ST";
    static constexpr const char* ChannelIdSystem = "SYS";

    // ---- data helpers: append a command's data to ABaseJA; nothing when ABaseJA is null ----
    static void UpdateDataItemChangeJA(TJson* ABaseJA, int32_t ADataId, const std::string& AItemId,
                                       TItemChangeType AChangeType, const TJson& AItemJA);
    static void UpdateDataItemJA(TJson* ABaseJA, int32_t ADataId, const std::string& AItemId,
                                 const TJson& AItemJA, int32_t AExtraI);
    static void UpdateDataItemsJA(TJson* ABaseJA, int32_t ADataId, const TJson& AItemsJA);
    static void UpdateValueChange(TJson* ABaseJA, const std::string& AItemId, int32_t AValueId,
                                  const TJson& ADataJA);
    // Nothing at all when ADataJA is null.
    static void UpdateStockSPItemUpdate(TJson* ABaseJA, const std::string& AStockCode, const TJson* ADataJA);
    static void UpdateSPLogicItemChange(TJson* ABaseJA, const std::string& AStockCode,
                                        TItemChangeType AChangeType, const TJson& AItemJA);
    static void UpdateVPLogicItemChange(TJson* ABaseJA, const std::string& AStockCode,
                                        TItemChangeType AChangeType, const TJson& AItemJA);
    static void UpdateCRRankLogicItemChange(TJson* ABaseJA, const std::string& AStockCode,
                                            TItemChangeType AChangeType, const TJson& AItemJA);
    static void UpdateVolRankLogicItemChange(TJson* ABaseJA, const std::string& AStockCode,
                                             TItemChangeType AChangeType, const TJson& AItemJA);
    // change type, stock code, [SP data] / [stock item]
    static void UpdateDataSPItemChange(TJson* ABaseJA, TItemChangeType AChangeType,
                                       const std::string& AStockCode, const TJson& ASPDataJA);
    static void UpdateDataStockItemChange(TJson* ABaseJA, TItemChangeType AChangeType,
                                          const std::string& AStockCode, const TJson& AStockItemJA);
    // type, senderTime (date-time element), [market time data]; returns ADataJA.
    static TJson& UpdateMarketTimeType(TJson& ADataJA, int32_t AMarketTimeType, TDateTime ASenderTime,
                                       const TJson& AMarketTimeDataJA);

    // ---- one builder per command ----
    // 22, 24 (stock master; "CS")
    static TJson NewCmdChannelStockItems(const TJson* AStockItemsJA);
    static TJson NewCmdStockItemChange(TItemChangeType AChangeType, const std::string& AStockCode,
                                       const TJson* AStockItemJA);
    static TJson NewCmdChannelStockItemChange(TItemChangeType AChangeType, const std::string& AStockCode,
                                              const TJson* AStockItemJA);
    // 32, 34 (SP items; "CP")
    static TJson NewCmdChannelSPItems(const TJson* ASPItemsJA);
    static TJson NewCmdSPItemChange(TItemChangeType AChangeType, const std::string& AStockCode,
                                    const TJson* ASPDataJA);
    static TJson NewCmdChannelSPItemChange(TItemChangeType AChangeType, const std::string& AStockCode,
                                           const TJson* ASPDataJA);
    // 40: the tick's array form [SC, [candle]] as the data
    static TJson NewCmdCheData(const TJson& ACheDataJA);
    static TJson NewCmdChannelCheData(const std::string& AChannelId, const TJson& ACheDataJA);
    static TJson NewCmdChannelFastCheData(const TJson& ACheDataJA);  // on FC|<SC>
    static TJson NewCmdChannelSlowCheData(const TJson& ACheDataJA);  // on SC|<SC>
    static TJson NewCmdChannelFastCheData2(const TJson& ACheDataJA);
    static TJson NewCmdChannelSlowCheData2(const TJson& ACheDataJA);
    // 50, 52 (day candles in chart form [T, O, H, L, C, V, M])
    static TJson NewCmdDayCandle(const std::string& AStockCode, const TJson* ADayCandleJA);
    // The last AMaxCount candles of the list (oldest first), all when the list is shorter.
    static TJson NewCmdDayCandles(const std::string& AStockCode, const TJson* ADayCandleListJA,
                                  int32_t AMaxCount);
    static TJson NewCmdDayCandlesReq(const std::string& AStockCode);
    static TJson NewCmdDayCandleMiniReq(const std::string& AStockCode, int32_t ACandleCount);
    // 60, 62 (moving averages; the store's array form with limit count 5)
    static TJson NewCmdDayMAItemsReq();
    static TJson NewCmdDayMAItems(const TJson& ADayMAItemsJA);
    // 70 on NH|code
    static TJson NewCmdChannelNewHighPriceData(const std::string& AStockCode,
                                               const TJson& ANewHighPriceDataJA);
    // 80, 82
    static TJson NewCmdPrevDayCandleReq(const std::string& AStockCode);
    static TJson NewCmdPrevDayCandle(const std::string& AStockCode, const TJson* ADayCandleJA,
                                     int32_t AStdPrice);
    static TJson NewCmdCandle(const std::string& AStockCode, const TJson& ACandleJA);
    static TJson NewCmdChannelPrevDayCandle(const std::string& AStockCode, const TJson* ADayCandleJA);
    // 90, 92
    static TJson NewCmdFinanceData(const std::string& AStockCode, const TJson& AFinanceDataJA);
    static TJson NewCmdStockFinanceData(const std::string& AStockCode, const TJson& AStockFinanceDataJA);
    // 100, 102, 110, 112
    static TJson NewCmdWhiteCLReq();
    static TJson NewCmdWhiteCL(const TJson& AWhiteCLJA);
    static TJson NewCmdBlackListCLReq();
    static TJson NewCmdBliackList(const TJson& ABlackListJA);
    // 130: [code, [SP data]], [] without SP data
    static TJson NewCmdStockSPItemUpdate(const std::string& AStockCode, const TJson* ASPDataJA);
    static TJson NewCmdChannelStockSPItemUpdate(const std::string& AStockCode, const TJson* ASPDataJA);
    // 140, 142 on "CD"
    static TJson NewCmdChannelStockGoldenCrossDataUpdate(const std::string& AStockCode,
                                                         const TJson& AGoldenCrossDataJA);
    static TJson NewCmdChannelStockDeadCrossDataUpdate(const std::string& AStockCode,
                                                       const TJson& ADeadCrossDataJA);
    // 152, 154, 162, 164 (signal logic lists; "LSP", "LVP")
    static TJson NewCmdSPLogicItems(const TJson& AItemsJA);
    static TJson NewCmdSPLogicItemChange(const std::string& AStockCode, TItemChangeType AChangeType,
                                         const TJson& AItemJA);
    static TJson NewCmdChannelSPLogicItemChange(const std::string& AStockCode, TItemChangeType AChangeType,
                                                const TJson& AItemJA);
    static TJson NewCmdVPLogicItems(const TJson& AItemsJA);
    static TJson NewCmdVPLogicItemChange(const std::string& AStockCode, TItemChangeType AChangeType,
                                         const TJson& AItemJA);
    static TJson NewCmdChannelVPLogicItemChange(const std::string& AStockCode, TItemChangeType AChangeType,
                                                const TJson& AItemJA);
    // 212, 214, 216, 217 (rankings; "LCR", "LVL"; the channel forms send [] for a missing item)
    static TJson NewCmdCRRankLogicItemChange(const std::string& AStockCode, TItemChangeType AChangeType,
                                             const TJson& AItemJA);
    static TJson NewCmdChannelCRRankLogicItemChange(const std::string& AStockCode,
                                                    TItemChangeType AChangeType, const TJson* AItemJA);
    static TJson NewCmdVolRankLogicItemChange(const std::string& AStockCode, TItemChangeType AChangeType,
                                              const TJson& AItemJA);
    static TJson NewCmdChannelVolRankLogicItemChange(const std::string& AStockCode,
                                                     TItemChangeType AChangeType, const TJson* AItemJA);
    // 172: the status data's elements
    static TJson NewCmdMarketStatusData(const TJson& AMarketStatusDataJA);
    static TJson NewCmdChannelMarketStatusData(const TJson& AMarketStatusDataJA);
    // 190 .. 198 (numbered data sets)
    static TJson NewCmdDataItemsReq(int32_t ADataId, int32_t AMaxCount, const TJson* ADataJA = nullptr);
    static TJson NewCmdDataItems(int32_t ADataId, const TJson& AItemsJA);
    static TJson NewCmdChannelDataItems(int32_t ADataId, const TJson& AItemsJA);
    static TJson NewCmdDataItemReq(int32_t ADataId, const std::string& AItemId, int32_t AExtraI);
    static TJson NewCmdDataItemChange(int32_t ADataId, const std::string& AItemId,
                                      TItemChangeType AChangeType, const TJson& AItemJA);
    static TJson NewCmdChannelDataItemChange(int32_t ADataId, const std::string& AItemId,
                                             TItemChangeType AChangeType, const TJson& AItemJA);
    static TJson NewCmdDataItem(int32_t ADataId, const std::string& AItemId, const TJson& AItemJA,
                                int32_t AExtraI);
    // 202 on "ST"
    static TJson NewCmdChannelStockThemes(const TJson& AStockThemesJA);
    // 220: [itemId, valueId, [data]]
    static TJson NewCmdValueChange(const std::string& AItemId, int32_t AValueId, const TJson& ADataJA);
    static TJson NewCmdChannelValueChange(const std::string& AItemId, int32_t AValueId, const TJson& ADataJA);
    // 260: [message]
    static TJson NewCmdTerminateApp(const std::string& AMsg);
    // 340 on "SYS": [type, senderTime, [market time data]]
    static TJson NewCmdChannelMarketTimeType(int32_t AMarketTimeType, TDateTime ASenderTime,
                                             const TJson& AMarketTimeDataJA);
};

}  // namespace varnok
