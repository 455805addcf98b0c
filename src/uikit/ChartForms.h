#pragma once
// The chart windows as the lower windows see them. A list window or the main bar opens a stock's chart
// through the window catalogue's row kShowChartFormAction, keyed by the stock code; the chart layer
// fills that row (which window shows the stock is the row's to decide). While no chart layer is built
// the catalogue has no such row, and the request goes to the log instead, so that a list window's
// chart stepping can still be followed there.
//
// What the lower windows tell every chart window goes by the message hub, never by a call into the
// chart layer: TMsgCloseStockListForms below; the day candles (TMsgDayCandles) and the live trades
// (TMsgCheDataRemote) the chart windows take from the hub themselves.

#include <string>

#include "foundation/ProtocolMessages.h"

namespace varnok {

// The catalogue row of a stock's chart window, keyed by stock code.
inline constexpr const char* kShowChartFormAction = "acShowChartForm";

// Shows the stock in a chart window through the catalogue; writes the request to the log when the
// catalogue has no chart row.
void ShowChartForm(const std::string& AStockCode);

// A left press somewhere in the program: every chart window closes its stock picker popup.
using TMsgCloseStockListForms = TSignalMessage<struct TMsgCloseStockListFormsTag>;

}  // namespace varnok
