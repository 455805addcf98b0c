#pragma once
// The two dispatch tables of the market-data session. Every data command that the data server sends
// over its WebSocket link or that the market-data broker publishes ends here: a plain command
// ([cmd, data]) in ProcessCmd, a channel publish ([3, channel, data cmd, data]) in
// ProcessChannelPublish. Each is a fixed table from the command number to a handler that reads the data
// array by position and updates the stock master, the data sets and item lists by data id, the market
// state, or tells the screens with a message. The link that delivered a frame and the channel of a
// publish make no difference.
//
// A command number that is not in the table it arrives in, and a data id that no row of the data-id
// table holds, are ignored without a word (the lists of 192 and the items of 198 of an unknown data id
// go to the shared hooks of ClientCoreShared()). A data array that is missing (null) is ignored. A data
// array of the wrong JSON kind, too short for its command or holding an element of the wrong kind
// drops that one command with a log line ("TDataDispatch.ProcessCmd|Cmd=<n>|Exception=<reason>" or
// "TDataDispatch.ProcessChannelPublish|DataCmd=<n>|Exception=<reason>", under the empty tag and
// "Exception"); an item array that a list rejects has been logged by the list and is dropped without a
// second line. Nothing a handler raises leaves the two entry points.
//
// Main thread only: the handlers run one at a time, the stores lock themselves for their readers and
// messages are delivered before a handler returns.

#include <functional>
#include <string>
#include <unordered_map>

#include "foundation/JsonRW.h"

namespace varnok {

class TStockItems;

// What the dispatch leaves to the market-data session core, which installs these. A hook that is not
// set does nothing.
struct TDataDispatchHooks {
    // A stock list arrived and is loaded (commands 22, 27 and 272): the core restarts its request
    // sequence from its first step.
    std::function<void()> OnStockListReceived;
    // Command 292: the data array of the data server's login response (a TLoginRespWS array), for the
    // core's login handling. Not called for a missing data array.
    std::function<void(const TJson& ADataJA)> OnLoginResp;
    // Command 294: the same user logged in on another device; the core ends the session and the
    // program its own way.
    std::function<void()> OnKickout;
    // Command 260 with a message text: the self-closing message box with that text, the caption
    // "알림" and 3000 ms; it returns when the box has closed.
    std::function<void(const std::string& AText, const std::string& ACaption, int AMilliseconds)>
        OnShowMessage;
    // Command 260, after the message (also when there is none, or the data array is empty or bad): the
    // program ends.
    std::function<void()> OnTerminate;
};

class TDataDispatch {
  public:
    TDataDispatch();
    TDataDispatch(const TDataDispatch&) = delete;
    TDataDispatch& operator=(const TDataDispatch&) = delete;

    TDataDispatchHooks Hooks;

    // The sender of the messages the dispatch sends on the default message manager (TMsgSPItemsLoaded,
    // TMsgCheDataRemote, TMsgDayCandles, TMsgStockSPItemChanged, TMsgClearData, TMsgStockScoreChanged,
    // TMsgPush, TMsgMarketTimeType and the received messages of the per-stock sets): the core sets
    // itself; this dispatch until then.
    const void* Sender() const { return FSender; }
    void SetSender(const void* ASender) { FSender = ASender ? ASender : this; }

    // A plain command. AText and AFrameJA (the frame's text and whole array) are not read.
    void ProcessCmd(const std::string& AText, const TJson& AFrameJA, int ACmd, const TJson& ADataJA);
    // A channel publish. AText, AFrameJA and AChannelId are not read.
    void ProcessChannelPublish(const std::string& AText, const TJson& AFrameJA, const std::string& AChannelId,
                               int ADataCmd, const TJson& ADataJA);

    // Command 180, also the main bar's test action: TMsgClearData first, then ClearItems, then
    // "======> 데이터 초기화 수신/실행" under the empty tag and "초기화".
    void ProcessClearData();
    // Empties the supply/demand store, the signal lists, the rankings, the score lists 22, 24 and 26, the
    // three top supply/demand picks, the new-high lists, the decline, results-capture, business-profit and
    // turn-around lists and the two 1-minute index charts, each removal announced; clears the
    // supply/demand data and prices of every stock. A failure ends the clearing and is logged.
    void ClearItems();

  private:
    using THandler = void (TDataDispatch::*)(const TJson& ADataJA);

    // Runs the handler of ACmd in ATable; logs whatever it raises under AOperation.
    void Dispatch(const std::unordered_map<int, THandler>& ATable, int ACmd, const TJson& ADataJA,
                  const char* AOperation, const char* ACmdName);

    // --- the handlers, each named after its command
    void ProcessStockItems(const TJson& ADataJA);               // 22
    void ProcessStockItemChange(const TJson& ADataJA);          // 24
    void ProcessStockItemsSimple(const TJson& ADataJA);         // 27
    void ProcessStockItemSimpleChange(const TJson& ADataJA);    // 28
    void ProcessSPItems(const TJson& ADataJA);                  // 32
    void ProcessSPItemChange(const TJson& ADataJA);             // 34
    void ProcessCheData(const TJson& ADataJA);                  // 40
    void ProcessDayCandles(const TJson& ADataJA);               // 52
    void ProcessDayMAItems(const TJson& ADataJA);               // 62
    void ProcessDayMAItemChange(const TJson& ADataJA);          // 64
    void ProcessNewHighPriceData(const TJson& ADataJA);         // 70
    void ProcessPrevDayCandle(const TJson& ADataJA);            // 82
    void ProcessFinanceData(const TJson& ADataJA);              // 90
    void ProcessStockFinanceData(const TJson& ADataJA);         // 92
    void ProcessWhiteCL(const TJson& ADataJA);                  // 102
    void ProcessBlackList(const TJson& ADataJA);                // 112
    void ProcessStockSPItemUpdate(const TJson& ADataJA);        // 130
    void ProcessSPLogicItems(const TJson& ADataJA);             // 152
    void ProcessSPLogicItemChange(const TJson& ADataJA);        // 154
    void ProcessVPLogicItems(const TJson& ADataJA);             // 162
    void ProcessVPLogicItemChange(const TJson& ADataJA);        // 164
    void ProcessNothing(const TJson& ADataJA);                  // 172
    void ProcessClearDataCmd(const TJson& ADataJA);             // 180
    void ProcessDataItems(const TJson& ADataJA);                // 192
    void ProcessDataItemNewestValue(const TJson& ADataJA);      // 195
    void ProcessDataItemChange(const TJson& ADataJA);           // 196
    void ProcessDataItem(const TJson& ADataJA);                 // 198
    void ProcessStockThemes(const TJson& ADataJA);              // 202
    void ProcessCRRankLogicItems(const TJson& ADataJA);         // 212
    void ProcessCRRankLogicItemChange(const TJson& ADataJA);    // 214
    void ProcessVolRankLogicItems(const TJson& ADataJA);        // 216
    void ProcessVolRankLogicItemChange(const TJson& ADataJA);   // 217
    void ProcessItemValueChange(const TJson& ADataJA);          // 220
    void ProcessTerminateApp(const TJson& ADataJA);             // 260
    void ProcessStockItemsCompact(const TJson& ADataJA);        // 272
    void ProcessUpdateStockItemStdPrice(const TJson& ADataJA);  // 280
    void ProcessLoginResp(const TJson& ADataJA);                // 292
    void ProcessKickout(const TJson& ADataJA);                  // 294
    void ProcessCmdPush(const TJson& ADataJA);                  // 300
    void ProcessTimeResp(const TJson& ADataJA);                 // 331
    void ProcessTimeAlarm(const TJson& ADataJA);                // 332
    void ProcessMarketTime(const TJson& ADataJA);               // 340

    void StockListReceived();
    // 22, 27, 272: loads the list with ALoad, recomputes the market caps, tells the core, saves the full
    // list and logs.
    void LoadStockList(const TJson& ADataJA, void (TStockItems::*ALoad)(const TJson&), const char* AFormat,
                       bool AIsFullList);
    template <class M>
    void Send(const M& AMessage);

    std::unordered_map<int, THandler> FCmdTable;
    std::unordered_map<int, THandler> FChannelTable;
    const void* FSender;
};

// The process-wide dispatch, created on the first call.
TDataDispatch& DataDispatch();

// The name of the list a data id feeds ("종합점수" for 22), for texts a user reads; "data <id>" for an
// id the dispatch has no list of its own for.
std::string DataIdName(int ADataId);

}  // namespace varnok
