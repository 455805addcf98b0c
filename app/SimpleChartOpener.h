#pragma once
// A look at the order screen's small chart without the order screen: "--simple-chart=<code>" opens it
// in a window of its own once the main bar is up, showing that stock. It is on no menu; it is there
// for whoever works on the chart page.

#include <string>

#include "shell/Startup.h"

namespace varnok {

// The code of "--simple-chart=<code>" among the arguments; empty when none is given.
std::string SimpleChartArgument(int argc, char* argv[]);

// Makes AServices open the chart of AStockCode beside the main bar while the main loop runs.
void OpenSimpleChartWithMainBar(TStartupServices& AServices, const std::string& AStockCode);

}  // namespace varnok
