#pragma once
// The pictures the windows share, by list and index as the windows ask for them (compiled into this
// layer as Qt resources): the order screen's reload, cancel and close glyphs (the unfilled-order
// grid's cancel cell shows picture 1), the watch-list star (0 grey: not watched, 1 yellow: watched,
// 32 × 32), the panel toggles of the chart window and the order screen (0 previous, 1 next, 2 first,
// 3 last) and the partner menu's glyphs (0 partner, 1 top picks, 2 stock compression, 3 partner
// logic, 4 partner briefing, 5 partner home). Pictures are 16 × 16 unless said.

#include <QIcon>
#include <QPixmap>

namespace varnok {

enum class TMainDMList { TradingImageList, WatchStockPngImageList, OpenCloseImageList, PartnerImageList };

class TMainDM {
  public:
    TMainDM();
    // How many pictures the list holds.
    int Count(TMainDMList AList) const;
    // Picture AIndex of the list; a null pixmap for an index the list does not hold.
    QPixmap Picture(TMainDMList AList, int AIndex) const;
    QIcon Icon(TMainDMList AList, int AIndex) const { return QIcon(Picture(AList, AIndex)); }
};

// The shared pictures (made on first use).
TMainDM& MainDM();

}  // namespace varnok
