#pragma once

class QWidget;

// A top-level window that the user can resize and minimise but not maximise:
// no maximise button and no maximise in the window menu. Window managers that
// honour the frame hints offer no maximise at all; where one maximises the
// window anyway (some offer it whatever the hints say), it is put back to its
// normal state at once.
void makeSizeableWithoutMaximise(QWidget* window);
