#pragma once
// Debug options that show one of the order screen's parts in a window of its own beside the main bar
// ("--simple-chart=<code>", "--trading-grids=<code>"). They are on no menu; they are there for whoever
// works on those parts until the order screen places them.

#include <string>

#include "shell/Startup.h"

namespace varnok {

// The code of "--simple-chart=<code>" among the arguments; empty when none is given.
std::string SimpleChartArgument(int argc, char* argv[]);
// Makes AServices open the small chart of AStockCode beside the main bar while the main loop runs.
void OpenSimpleChartWithMainBar(TStartupServices& AServices, const std::string& AStockCode);

// The code of "--trading-grids=<code>" among the arguments; empty when none is given.
std::string TradingGridsArgument(int argc, char* argv[]);
// Makes AServices open the five grids over the current broker session, with AStockCode in the order
// book and the ticks, beside the main bar while the main loop runs.
void OpenTradingGridsWithMainBar(TStartupServices& AServices, const std::string& AStockCode);

}  // namespace varnok
