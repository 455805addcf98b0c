#pragma once
// A grid header that the grid draws itself: every column's cell filled with one colour, the caption in
// another, optionally inside a flat button frame.

#include <QHeaderView>

#include "uikit/Colors.h"

namespace varnok {

class TVirtualStringTree;

class TColorHeaderView final : public QHeaderView {
  public:
    TColorHeaderView(TColor ABackColor, TColor AFontColor, bool AFramed, QWidget* AParent = nullptr);
    TColor BackColor() const { return FBackColor; }
    TColor FontColor() const { return FFontColor; }

  protected:
    void paintSection(QPainter* APainter, const QRect& ARect, int ALogicalIndex) const override;

  private:
    TColor FBackColor;
    TColor FFontColor;
    bool FFramed;
};

// Gives the tree such a header, with the design's header height, clicks and moves. Call it before a
// grid controller attaches to the tree (the controller connects to the header it finds). Gives AVST.
TVirtualStringTree* UseColorHeader(TVirtualStringTree* AVST, TColor ABackColor, TColor AFontColor,
                                   bool AFramed);

}  // namespace varnok
