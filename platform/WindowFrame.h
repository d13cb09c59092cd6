#pragma once

class QWidget;

// A top-level window that the user can minimise but not maximise: no
// maximise button and no maximise in the window menu. Window managers that
// honour the frame hints offer no maximise; so do those that leave it out
// only for a window of fixed size (keepOnScreen with Sizing::FixedWhereItFits
// gives it one). Where one maximises the window anyway, it is put back to
// its normal state at once.
void makeWithoutMaximise(QWidget* window);

class QRect;
class QSize;

// Where a window's frame goes so that it lies inside the screen's available
// area: moved just enough, and not at all when it already fits. A frame
// larger than the area is made as small as the area, but no smaller than
// `smallest` (the frame around the window's minimum size); one that stays
// larger keeps its top (the title bar) and its right end (the close button;
// the left end in a right-to-left layout) inside.
QRect frameToFit(const QRect& frame, const QRect& area, const QSize& smallest);

// Where a window's frame of the given size goes beside `other` (another
// window's frame) inside the area: to its right, left, below or above it
// where one of those has room, else where it covers the least of `other`;
// and, where any place can, clear of `keepClear` (a part of `other`).
QRect frameBeside(const QSize& size, const QRect& other, const QRect& keepClear, const QRect& area);

// Each time the window is shown, it is moved and made smaller as frameToFit
// says, once its frame is known (a window manager adds its decoration only
// after the window is mapped). The place and size it was given are kept
// wherever they fit; a window of fixed size is only moved.
//
// With Sizing::FixedWhereItFits the size the window has now is fixed, as long
// as its frame fits the screen it is shown on; where it does not, the window
// is made smaller and stays sizeable from then on, down to the least size it
// has now.
enum class Sizing { AsGiven, FixedWhereItFits };
void keepOnScreen(QWidget* window, Sizing sizing = Sizing::AsGiven);
