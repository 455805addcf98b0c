#pragma once
// A look at the order screen's five grids without the order screen: "--trading-grids=<code>" opens them
// in a window of their own once the main bar is up, over the current broker session, with that stock in
// the order book and the ticks. It is on no menu; it is there for whoever works on the grids.

#include <string>

#include "shell/Startup.h"

namespace varnok {

// The code of "--trading-grids=<code>" among the arguments; empty when none is given.
std::string TradingGridsArgument(int argc, char* argv[]);

// Makes AServices open the grids with AStockCode beside the main bar while the main loop runs.
void OpenTradingGridsWithMainBar(TStartupServices& AServices, const std::string& AStockCode);

}  // namespace varnok
