#pragma once
// A grid whose new rows throw while Throw is set, as a fault in a row's making would: for the tests that
// a throw inside a grid's update bracket leaves the grid painting.

#include <stdexcept>

#include "gridkit/VSTBase.h"

namespace varnok::testkit {

template <class TGrid>
class TThrowingRowsGrid final : public TGrid {
  public:
    using TGrid::TGrid;
    bool Throw = false;
    void VSTInitNode(PVirtualNode ANode) override {
        if (Throw) throw std::runtime_error("row");
        TGrid::VSTInitNode(ANode);
    }
};

}  // namespace varnok::testkit
