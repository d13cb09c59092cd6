#pragma once

class QWidget;

// A top-level window that the user can resize and minimise but not maximise:
// no maximise button and no maximise in the window menu. Window managers that
// honour the frame hints offer no maximise at all; where one maximises the
// window anyway (some offer it whatever the hints say), it is put back to its
// normal state at once.
void makeSizeableWithoutMaximise(QWidget* window);

class QPoint;
class QRect;

// Where a window's frame goes so that it lies inside the screen's available
// area: moved just enough, and not at all when it already fits. A frame
// larger than the area keeps its top left corner inside it.
QPoint placeToFit(const QRect& frame, const QRect& area);

// Each time the window is shown, it is moved as placeToFit says, once its
// frame is known (a window manager adds its decoration only after the window
// is mapped). The place it was given is kept wherever it fits.
void keepOnScreen(QWidget* window);
