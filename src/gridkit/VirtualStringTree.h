#pragma once
// The designed grid of a screen: a QTreeView that carries its column design (captions, widths,
// alignment, visibility), the header's sort column and direction, its row and header heights and its
// font. A grid controller (TVSTBase) puts its own model and painting on it.

#include <QColor>
#include <QPixmap>
#include <QTreeView>
#include <functional>
#include <vector>

class QHeaderView;
class QPainter;

namespace varnok {

// The sort mark of every grid's header: a triangle pointing down for a column sorted high to low
// (descending), up for low to high, whatever the platform style would draw.
inline const QColor kSortGlyphColor{0x50, 0x50, 0x50};
void PaintSortGlyph(QPainter* APainter, const QRect& ARect, Qt::SortOrder AOrder);
// Where a header that paints its sections itself puts the mark: the right end of the section.
QRect SortGlyphRect(const QRect& ASection);
// Gives a header the grids' sort mark in place of the platform style's.
void UseSortGlyphStyle(QHeaderView* AHeader);

enum class TSortDirection { sdAscending, sdDescending };
inline constexpr TSortDirection sdAscending = TSortDirection::sdAscending;
inline constexpr TSortDirection sdDescending = TSortDirection::sdDescending;

// Automatic: the user drags rows with the mouse (the controller decides what a drop does; rows never
// move by themselves). Manual: no dragging.
enum class TDragMode { dmManual, dmAutomatic };
inline constexpr TDragMode dmManual = TDragMode::dmManual;
inline constexpr TDragMode dmAutomatic = TDragMode::dmAutomatic;

struct TVSTColumn {
    QString Text;
    int Width = 60;
    Qt::Alignment Alignment = Qt::AlignRight | Qt::AlignVCenter;
    bool Visible = true;
    bool Resizable = true;
};

class TVirtualStringTree : public QTreeView {
    Q_OBJECT
  public:
    explicit TVirtualStringTree(std::vector<TVSTColumn> AColumns, QWidget* AParent = nullptr);

    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    bool IsValidColumn(int AColumn) const { return AColumn >= 0 && AColumn < ColumnCount(); }
    const TVSTColumn& Column(int AColumn) const { return FColumns.at(static_cast<size_t>(AColumn)); }

    // Column state, kept in the design and mirrored on the header once a model shows the columns.
    bool ColumnVisible(int AColumn) const;
    void SetColumnVisible(int AColumn, bool AVisible);
    int ColumnWidth(int AColumn) const;
    void SetColumnWidth(int AColumn, int AWidth);
    int ColumnPosition(int AColumn) const;
    void SetColumnPosition(int AColumn, int APosition);
    bool ColumnResizable(int AColumn) const;

    int SortColumn() const { return FSortColumn; }
    void SetSortColumn(int AColumn);
    TSortDirection SortDirection() const { return FSortDirection; }
    void SetSortDirection(TSortDirection ADirection);
    // Whether the header marks the sort column (on by default).
    bool ShowSortGlyphs() const { return FShowSortGlyphs; }
    void SetShowSortGlyphs(bool AValue);

    int DefaultNodeHeight() const { return FDefaultNodeHeight; }
    void SetDefaultNodeHeight(int AHeight);
    int HeaderHeight() const { return FHeaderHeight; }
    void SetHeaderHeight(int AHeight);

    // The tree's image list (pictures the grid draws into cells); empty by default.
    const std::vector<QPixmap>& Images() const { return FImages; }
    void SetImages(std::vector<QPixmap> AImages) { FImages = std::move(AImages); }

    // Puts the design's widths, visibility and sort mark on the header (after a model is set).
    void ApplyColumns();

    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode AValue);
    // The viewport's right edge of the last shown column (0 without one).
    int LastVisibleColumnRight() const;
    // Lays the rows out now when the model changed them (the view would on its next turn).
    void LayOutRows() { executeDelayedItemsLayout(); }

    // Set by the grid controller: whole-row painting around the cells (AAfter false before them, true
    // after them), with the row's rectangle in the viewport; and whether the row may start a drag.
    using TRowPaintHook = std::function<void(QPainter* APainter, const QRect& ARowRect,
                                             const QModelIndex& AIndex, bool AAfter)>;
    using TDragAllowedHook = std::function<bool(const QModelIndex& AIndex)>;
    void SetRowPaintHook(TRowPaintHook AHook) { FRowPaintHook = std::move(AHook); }
    void SetDragAllowedHook(TDragAllowedHook AHook) { FDragAllowedHook = std::move(AHook); }

  protected:
    void drawRow(QPainter* APainter, const QStyleOptionViewItem& AOption,
                 const QModelIndex& AIndex) const override;
    // The drag carries the model's marker of the dragged rows; whatever the drop does, the rows stay
    // (the view's own move would remove them from the model).
    void startDrag(Qt::DropActions ASupportedActions) override;

    // Taking the focus leaves the focused row as it is (none stays none), as the designed grid does.
    void focusInEvent(QFocusEvent* AEvent) override;

  private:
    void ShowSortIndicator();

    std::vector<TVSTColumn> FColumns;
    int FSortColumn = -1;
    TSortDirection FSortDirection = sdAscending;
    bool FShowSortGlyphs = true;
    int FDefaultNodeHeight = 24;
    int FHeaderHeight = 24;
    std::vector<QPixmap> FImages;
    TDragMode FDragMode = dmManual;
    TRowPaintHook FRowPaintHook;
    TDragAllowedHook FDragAllowedHook;
};

}  // namespace varnok
