#pragma once
// A bare grid for the kit's own tests: one number a row, shown as text and ordered by value.

#include <memory>
#include <string>
#include <vector>

#include "gridkit/VSTBase.h"

namespace varnok::testkit {

struct TValueRow {
    int Value = 0;
};

class TValueVST final : public TVSTBase {
  public:
    using TVSTBase::TVSTBase;
    // Appends a row.
    PVirtualNode Add(int AValue) {
        auto row = std::make_shared<TValueRow>();
        row->Value = AValue;
        return AddChild(row);
    }
    // As the stock lists take in a row: append, then sort.
    PVirtualNode Enter(int AValue) {
        PVirtualNode node = Add(AValue);
        SortVST(false);
        return node;
    }
    static int ValueOf(PVirtualNode ANode) { return NodeData<TValueRow>(ANode)->Value; }
    std::vector<int> Values() const {
        std::vector<int> v;
        for (PVirtualNode n : Nodes()) v.push_back(ValueOf(n));
        return v;
    }
    void VSTCompareNodes(PVirtualNode A, PVirtualNode B, int, int& AResult) override {
        const int a = ValueOf(A), b = ValueOf(B);
        AResult = a < b ? -1 : (a > b ? 1 : 0);
    }
    void VSTGetCellText(PVirtualNode ANode, int, std::string& AText, std::string&) override {
        AText = std::to_string(ValueOf(ANode));
    }
    void VSTFocusChanged(PVirtualNode, int) override { ++FocusCalls; }
    int FocusCalls = 0;
};

}  // namespace varnok::testkit
