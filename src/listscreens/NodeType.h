#pragma once
// The two kinds of row of the two-level grids: a title row (a root row) over its stock rows.

namespace varnok {

enum class TNodeType { ntTitle, ntStock };

}  // namespace varnok
