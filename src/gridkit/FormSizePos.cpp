#include "gridkit/FormSizePos.h"

#include <QApplication>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/Format.h"
#include "gridkit/VirtualStringTree.h"
#include "uikit/MainBar.h"

namespace varnok {

namespace {

std::string Trim(const std::string& AText) {
    const auto b = AText.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = AText.find_last_not_of(" \t\r\n");
    return AText.substr(b, e - b + 1);
}

bool TryInt(const std::string& AText, int& AValue) {
    const std::string t = Trim(AText);
    if (t.empty()) return false;
    size_t used = 0;
    try {
        const long v = std::stol(t, &used, 10);
        if (used != t.size() || v < INT32_MIN || v > INT32_MAX) return false;
        AValue = static_cast<int>(v);
        return true;
    } catch (...) {
        return false;
    }
}

// Left, top, right and bottom as the window has them.
struct TBounds {
    int Left, Top, Right, Bottom;
};

// The client area, never the frame: a window manager frames a window only after it shows, so a
// frame position handed over before that is taken for the client's as soon as the window resizes itself
// after it was created (a window whose layout fixes its size), and the window would drift by the
// frame's size on every close and reopen. The client area means the same before and after the frame.
TBounds BoundsOf(const QWidget* AForm) {
    const QRect r = AForm->geometry();
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

QScreen* ScreenOf(const QWidget* AForm) {
    // The monitor under the window's centre; the primary one when the centre lies on none.
    if (QScreen* s = QGuiApplication::screenAt(AForm->geometry().center())) return s;
    return QGuiApplication::primaryScreen();
}

// The place moved, where needed, into the available area (without panels and docks) of the monitor it
// is on, with its title bar in reach: a window whose saved place lay partly beyond an edge (a monitor
// since removed, a taller window saved low on the screen) opens whole. A window larger than the area
// keeps its top-left corner in it.
QRect InsideAvailableArea(const QWidget* AForm, const QRect& ABounds) {
    QScreen* screen = QGuiApplication::screenAt(ABounds.center());
    if (!screen) screen = QGuiApplication::screenAt(ABounds.topLeft());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return ABounds;
    // Only the frame the window manager drew counts. Before the window first shows its frame is not
    // known, and a guessed title bar taller than the manager's would put a window saved at the top of
    // the screen lower than the user left it; a frame that would end above the area is brought inside
    // by the keeper below, once the manager has drawn it.
    QMargins frame;
    if (AForm->isWindow() && AForm->isVisible() && AForm->frameGeometry() != AForm->geometry()) {
        const QRect outer = AForm->frameGeometry(), inner = AForm->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
    const QRect room = screen->availableGeometry().marginsRemoved(frame);
    QRect placed = ABounds;
    placed.moveLeft(
        std::clamp(ABounds.left(), room.left(), std::max(room.left(), room.right() + 1 - ABounds.width())));
    placed.moveTop(
        std::clamp(ABounds.top(), room.top(), std::max(room.top(), room.bottom() + 1 - ABounds.height())));
    return placed;
}

constexpr char kInsideAreaKeeperName[] = "InsideAreaKeeper";

// ATopLeft moved so that a rectangle of ASize there lies inside AArea (its top-left corner inside where
// it is larger).
QPoint Clamped(const QPoint& ATopLeft, const QSize& ASize, const QRect& AArea) {
    return QPoint(
        std::clamp(ATopLeft.x(), AArea.left(), std::max(AArea.left(), AArea.right() + 1 - ASize.width())),
        std::clamp(ATopLeft.y(), AArea.top(), std::max(AArea.top(), AArea.bottom() + 1 - ASize.height())));
}

// The frame of the main bar where it shows on AArea; empty where there is none (or AForm is the bar).
QRect MainBarFrame(const QWidget* AForm, const QRect& AArea) {
    const QWidget* bar = MainBarWindow();
    if (!bar || bar == AForm || !bar->isVisible() || bar->isMinimized()) return {};
    const QRect frame = bar->frameGeometry();
    return frame.intersects(AArea) ? frame : QRect();
}

// Another window of the program shows with its top-left corner near APoint: a window put there would
// hide its title bar, or the whole of it where the two have the same size. Popups and tool windows
// (pickers, words under a box) come and go and do not count.
bool SpotTaken(const QWidget* AForm, const QPoint& APoint, int ANear) {
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window == AForm || !window->isVisible() || window->isMinimized()) continue;
        const Qt::WindowType type = window->windowType();
        if (type == Qt::Tool || type == Qt::ToolTip || type == Qt::Popup || type == Qt::SplashScreen)
            continue;
        const QPoint d = window->geometry().topLeft() - APoint;
        if (std::abs(d.x()) < ANear && std::abs(d.y()) < ANear) return true;
    }
    return false;
}

// Watches a window from the moment it shows until the window manager has placed it: wherever the
// manager put a window without a place of its own (its smart placement may leave a tall window's
// bottom, with its message line, below the screen), the frame ends inside the free area. A window that
// opens for the first time (no saved place, not placed by its own code) is given a place before it
// maps: the middle of the free area of the screen the program is used on, clear of the main bar and
// off the spot of a window opened before, made smaller where it would not fit (the bar itself: the top
// of the free area). The manager then has
// nothing to place, and no late word of its, on a busy machine, can put the window beyond the screen's
// edge.
class TInsideAreaKeeper final : public QObject {
  public:
    explicit TInsideAreaKeeper(QWidget* AForm) : QObject(AForm), FForm(AForm), FShown(AForm->isVisible()) {
        setObjectName(QString::fromLatin1(kInsideAreaKeeperName));
        FSettle.setSingleShot(true);
        FSettle.setInterval(kSettleMs);
        AForm->installEventFilter(this);
    }

    // The window has no saved place: its first show gives it one on the screen.
    void PlaceAtFirstShow() { FPlaceAtFirstShow = !FShown; }

    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        if (AWatched != FForm) return false;
        switch (AEvent->type()) {
            case QEvent::Show:
                // Told before the window maps.
                if (!std::exchange(FShown, true) && FPlaceAtFirstShow && !FForm->testAttribute(Qt::WA_Moved))
                    PlaceAtFirstOpen();
                // The manager places a new window after it shows; its word comes as moves meanwhile.
                FSettle.start();
                QTimer::singleShot(0, this, [this] { KeepInside(); });
                break;
            case QEvent::Move:
            case QEvent::Resize:
                if (FSettle.isActive()) KeepInside();
                break;
            default:
                break;
        }
        return false;
    }

  private:
    static constexpr int kSettleMs = 3000;
    static constexpr int kCascadeStep = 24;
    static constexpr int kCascadeMax = 20;

    void PlaceAtFirstOpen() {
        if (FForm->isMaximized() || FForm->isFullScreen()) return;
        // The screen of the window in use (the main bar, as a rule), else the window's own.
        QScreen* screen = nullptr;
        if (const QWidget* active = QApplication::activeWindow())
            screen = QGuiApplication::screenAt(active->frameGeometry().center());
        if (!screen) screen = FForm->screen();
        if (!screen) return;
        const QMargins frame =
            FForm->windowFlags().testFlag(Qt::FramelessWindowHint) ? QMargins() : GuessedFrame();
        const QRect area = screen->availableGeometry(), usable = area.marginsRemoved(frame);
        const QRect bar = MainBarFrame(FForm, area);
        const QSize want = FForm->size(), least = FForm->minimumSize(), most = FForm->maximumSize();
        if (FForm == MainBarWindow()) {
            // The bar itself: at the top of the free area, in the middle across. The windows it opens
            // then have the rest of the screen whole; a bar across the middle would leave no room for a
            // window taller than half the screen (the order screens).
            QRect top(QPoint(), want.boundedTo(usable.size()).expandedTo(least).boundedTo(most));
            top.moveCenter(usable.center());
            top.moveTop(usable.top());
            FForm->setGeometry(top);
            return;
        }
        // In the middle of a room beside the bar, made smaller to fit it where the window may be: the
        // room that takes the window whole, else one that keeps its width, else the one that keeps the
        // most of it. A window that fits no room (its least size is larger) goes where the bar covers
        // the least of it.
        QRect placed, room;
        std::tuple<qint64, bool, bool, qint64> best{0, false, false, -1};
        for (const QRect& outer : RoomsBesideTheBar(area, bar)) {
            const QRect inner = outer.marginsRemoved(frame);
            if (inner.isEmpty()) continue;
            QRect candidate(QPoint(), want.boundedTo(inner.size()).expandedTo(least).boundedTo(most));
            candidate.moveCenter(inner.center());
            candidate.moveTopLeft(Clamped(candidate.topLeft(), candidate.size(), usable));
            const QRect covered = candidate.marginsAdded(frame).intersected(bar);
            const qint64 under = covered.isEmpty() ? 0 : qint64(covered.width()) * covered.height();
            const std::tuple<qint64, bool, bool, qint64> rank{-under, candidate.size() == want,
                                                              candidate.width() == want.width(),
                                                              qint64(candidate.width()) * candidate.height()};
            if (!placed.isEmpty() && rank <= best) continue;
            best = rank;
            placed = candidate;
            room = inner.contains(candidate) ? inner : usable;
        }
        if (placed.isEmpty()) {
            // No room with space for a frame: the middle of the free area.
            room = usable;
            placed = QRect(QPoint(), want.boundedTo(room.size()).expandedTo(least).boundedTo(most));
            placed.moveCenter(room.center());
            placed.moveTopLeft(Clamped(placed.topLeft(), placed.size(), room));
        }
        // A window of the same kind opened before took the same place: down and right of it by a title
        // bar's height, made smaller where the room ends.
        const int step = std::max(kCascadeStep, frame.top());
        const QSize size = placed.size();
        for (int i = 0; i < kCascadeMax && SpotTaken(FForm, placed.topLeft(), step); ++i) {
            QRect next = placed.translated(step, step);
            next.setRight(std::min(next.right(), room.right()));
            next.setBottom(std::min(next.bottom(), room.bottom()));
            if (next.width() < least.width() || next.height() < least.height())
                next = QRect(room.topLeft(), size);
            placed = next;
        }
        FForm->setGeometry(placed);
    }

    void KeepInside() {
        if (!FForm->isVisible() || FForm->isMaximized() || FForm->isFullScreen()) return;
        const QRect frame = FForm->frameGeometry();
        QScreen* screen = QGuiApplication::screenAt(frame.center());
        if (!screen) screen = FForm->screen();
        if (!screen) return;
        const QRect area = screen->availableGeometry();
        if (area.contains(frame)) return;
        const int x =
            std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
        const int y =
            std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
        if (QPoint(x, y) != frame.topLeft()) FForm->move(x, y);
    }

    QWidget* FForm;
    QTimer FSettle;
    bool FShown;
    bool FPlaceAtFirstShow = false;
};

// Every window whose place this unit keeps is kept inside its monitor's free area as it opens.
TInsideAreaKeeper* KeepInsideAsItOpens(QWidget* AForm) {
    if (!AForm->isWindow()) return nullptr;
    if (auto* keeper = AForm->findChild<TInsideAreaKeeper*>(QString::fromLatin1(kInsideAreaKeeperName),
                                                            Qt::FindDirectChildrenOnly))
        return keeper;
    return new TInsideAreaKeeper(AForm);
}

void Apply(QWidget* AForm, const QRect& ABounds, bool APosOnly) {
    QSize size = ABounds.size();
    if (APosOnly) {
        // The size the window would take when shown, so that placing it does not fix another one.
        if (AForm->isWindow() && !AForm->isVisible() && !AForm->testAttribute(Qt::WA_Resized))
            AForm->adjustSize();
        size = AForm->size();
    }
    QRect placed(ABounds.topLeft(), size);
    if (AForm->isWindow()) placed = InsideAvailableArea(AForm, placed);
    AForm->setGeometry(placed);
}

int IntMember(const TJson& AJO, const std::string& AKey, int ADefault) {
    const auto it = AJO.find(AKey);
    if (it == AJO.end() || !it->is_number()) return ADefault;
    return it->get<int>();
}

}  // namespace

QRect TFormSizePos::DesktopRect() {
    QRect r;
    for (QScreen* s : QGuiApplication::screens()) r = r.united(s->geometry());
    return r;
}

QRect TFormSizePos::ParseBounds(const std::string& AText, const QRect& ADefault) {
    int f[4] = {ADefault.left(), ADefault.top(), ADefault.left() + ADefault.width(),
                ADefault.top() + ADefault.height()};
    std::string rest = AText;
    for (int i = 0; i < 3; ++i) {
        const auto comma = rest.find(',');
        if (comma == std::string::npos) {
            rest.clear();
            break;  // this field and the later ones keep their defaults
        }
        TryInt(rest.substr(0, comma), f[i]);
        rest = rest.substr(comma + 1);
        if (i == 2) TryInt(rest, f[3]);
    }
    return QRect(f[0], f[1], f[2] - f[0], f[3] - f[1]);
}

std::string TFormSizePos::GetFormSizePosText(const QWidget* AForm) {
    if (!AForm) return {};
    const TBounds b = BoundsOf(AForm);
    return Format("%d,%d,%d,%d", {b.Left, b.Top, b.Right, b.Bottom});
}

bool TFormSizePos::SaveFormSizePos(const QWidget* AForm, const std::string& AFormName,
                                   TJson* AFormSizePosJO) {
    if (!AForm || AFormName.empty() || !AFormSizePosJO) return false;
    if (!AFormSizePosJO->is_object()) *AFormSizePosJO = TJson::object();
    (*AFormSizePosJO)[AFormName] = GetFormSizePosText(AForm);
    return true;
}

bool TFormSizePos::LoadFormSizePos(QWidget* AForm, const std::string& AFormName, const TJson* AJO,
                                   bool APosOnly, bool) {
    if (!AForm) return false;
    TInsideAreaKeeper* keeper = KeepInsideAsItOpens(AForm);
    std::string text;
    if (AJO && AJO->is_object()) {
        const auto it = AJO->find(AFormName);
        if (it != AJO->end() && it->is_string()) text = it->get<std::string>();
    }
    if (!text.empty()) {
        const QRect desktop = DesktopRect().adjusted(-10, -10, 10, 10);
        const QRect b = ParseBounds(text, AForm->geometry());
        if (desktop.contains(b.topLeft()) && b.width() > 0 && b.height() > 0) {
            Apply(AForm, b, APosOnly);
            return true;
        }
    }
    // No place kept (or none on the desktop): the window opens on its screen, clear of the bar, fitting it.
    if (keeper) keeper->PlaceAtFirstShow();
    return text.empty() && QApplication::activeWindow() != nullptr;
}

bool TFormSizePos::SetFormSizePos(QWidget* AForm, const std::string& AFormText, bool APosOnly) {
    if (!AForm) return false;
    KeepInsideAsItOpens(AForm);
    if (!AFormText.empty()) {
        const QRect b = ParseBounds(AFormText, AForm->geometry());
        if (DesktopRect().contains(b.topLeft()) && b.width() > 50 && b.height() > 50) {
            Apply(AForm, b, APosOnly);
            return true;
        }
    }
    SetFormCenter(AForm);
    return false;
}

void TFormSizePos::KeepInsideTheScreen(QWidget* AForm) {
    if (AForm) KeepInsideAsItOpens(AForm);
}

void TFormSizePos::PlaceAtFirstShow(QWidget* AForm) {
    if (!AForm) return;
    if (TInsideAreaKeeper* keeper = KeepInsideAsItOpens(AForm)) keeper->PlaceAtFirstShow();
}

void TFormSizePos::SetFormCenter(QWidget* AForm) {
    if (!AForm) return;
    QScreen* screen = ScreenOf(AForm);
    if (!screen) return;
    // The part of the monitor that panels leave free.
    const QRect m = screen->availableGeometry();
    if (AForm->width() < m.width() && AForm->height() < m.height())
        AForm->move(m.left() + (m.width() - AForm->width()) / 2,
                    m.top() + (m.height() - AForm->height()) / 2);
}

std::string TFormSizePos::BaseKey(const QWidget* AForm, const QWidget* AControl,
                                  const std::string& ANewName) {
    if (!ANewName.empty()) return ANewName;
    const std::string control = AControl ? AControl->objectName().toStdString() : std::string();
    if (!AForm) return control;
    return AForm->objectName().toStdString() + "_" + control;
}

void TFormSizePos::SaveControlHeight(const QWidget* AForm, const QWidget* AWinControl, TJson* AJO,
                                     const std::string& ANewName) {
    if (!AWinControl || !AJO) return;
    (*AJO)[BaseKey(AForm, AWinControl, ANewName)] = AWinControl->height();
}

void TFormSizePos::LoadControlHeight(const QWidget* AForm, QWidget* AWinControl, const TJson* AJO,
                                     const std::string& ANewName) {
    if (!AWinControl || !AJO || !AJO->is_object()) return;
    const std::string key = BaseKey(AForm, AWinControl, ANewName);
    if (AJO->contains(key))
        AWinControl->resize(AWinControl->width(), IntMember(*AJO, key, AWinControl->height()));
}

void TFormSizePos::SaveControlWidth(const QWidget* AForm, const QWidget* AWinControl, TJson* AJO,
                                    const std::string& ANewName) {
    if (!AWinControl || !AJO) return;
    (*AJO)[BaseKey(AForm, AWinControl, ANewName) + "_width"] = AWinControl->width();
}

void TFormSizePos::LoadControlWidth(const QWidget* AForm, QWidget* AWinControl, const TJson* AJO,
                                    const std::string& ANewName) {
    if (!AWinControl || !AJO || !AJO->is_object()) return;
    const std::string key = BaseKey(AForm, AWinControl, ANewName) + "_width";
    if (AJO->contains(key))
        AWinControl->resize(IntMember(*AJO, key, AWinControl->width()), AWinControl->height());
}

void TFormSizePos::SaveVST(const QWidget* AForm, const TVirtualStringTree* AVST, TJson* AJO,
                           const std::string& ANewName) {
    if (!AVST || !AJO) return;
    const std::string key = BaseKey(AForm, AVST, ANewName);
    (*AJO)[key + "_SC"] = AVST->SortColumn();
    (*AJO)[key + "_SD"] = AVST->SortDirection() == sdAscending ? 0 : 1;
}

void TFormSizePos::LoadVST(const QWidget* AForm, TVirtualStringTree* AVST, const TJson* AJO,
                           const std::string& ANewName) {
    if (!AVST || !AJO || !AJO->is_object()) return;
    const std::string key = BaseKey(AForm, AVST, ANewName);
    AVST->SetSortColumn(IntMember(*AJO, key + "_SC", -1));
    AVST->SetSortDirection(IntMember(*AJO, key + "_SD", 0) == 0 ? sdAscending : sdDescending);
}

}  // namespace varnok
