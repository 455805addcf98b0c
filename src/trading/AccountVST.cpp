#include "trading/AccountVST.h"

#include <QString>

#include "broker/CurrentCore.h"

namespace varnok {

std::shared_ptr<TOpenApiCore> CurrentTradingCore() {
    return std::dynamic_pointer_cast<TOpenApiCore>(CurrentOpenApiCore());
}

void CycleAccountSortColumn(TVSTBase& AGrid, int AColumn) {
    TVirtualStringTree* vst = AGrid.VST();
    if (!vst) return;
    if (vst->SortColumn() != AColumn) {
        vst->SetSortColumn(AColumn);
        vst->SetSortDirection(sdDescending);
    } else if (vst->SortDirection() == sdDescending) {
        vst->SetSortDirection(sdAscending);
    } else {
        vst->SetSortColumn(-1);
        vst->SetSortDirection(sdDescending);
    }
    AGrid.SortVST(true);
}

int CompareTextNoCase(const std::string& A, const std::string& B) {
    const int r = QString::compare(QString::fromStdString(A), QString::fromStdString(B), Qt::CaseInsensitive);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace varnok
