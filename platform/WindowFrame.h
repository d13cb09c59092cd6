#pragma once

class QWidget;

// A top-level window that the user can resize and minimise but not maximise:
// no maximise button and no maximise in the window menu. Window managers that
// honour the frame hints offer no maximise at all; where one maximises the
// window anyway (some offer it whatever the hints say), it is put back to its
// normal state at once.
void makeSizeableWithoutMaximise(QWidget* window);

class QRect;
class QSize;

// Where a window's frame goes so that it lies inside the screen's available
// area: moved just enough, and not at all when it already fits. A frame
// larger than the area is made as small as the area, but no smaller than
// `smallest` (the frame around the window's minimum size); one that stays
// larger keeps its top (the title bar) and its right end (the close button;
// the left end in a right-to-left layout) inside.
QRect frameToFit(const QRect& frame, const QRect& area, const QSize& smallest);

// Each time the window is shown, it is moved and made smaller as frameToFit
// says, once its frame is known (a window manager adds its decoration only
// after the window is mapped). The place and size it was given are kept
// wherever they fit; a window of fixed size is only moved.
void keepOnScreen(QWidget* window);
