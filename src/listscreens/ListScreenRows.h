#pragma once
// The list screens' rows of the window catalogue: every list window, its action, caption, shortcut
// and saved name.

#include "uikit/FormCatalogue.h"

namespace varnok {

// The partner windows opened with a partner id as key, and the theme windows' row for any group.
inline constexpr const char* kShowTopPicksAction = "acShowTopPicks";
inline constexpr const char* kShowPartnerStockCompAction = "acShowPartnerStockComp";
inline constexpr const char* kShowKWFilterStockAction = "acShowKWFilterStock";
inline constexpr const char* kShowStockThemeAction = "acShowStockTheme";

void AddListScreenRows(TFormCatalogue& ACatalogue);

}  // namespace varnok
