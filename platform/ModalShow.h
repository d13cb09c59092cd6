#pragma once

class QDialog;

// Shows a hidden window modally: the program's other windows take no input
// until it is closed; closing hides it. Afterwards the window that was active
// before is active again, with the focus on the control that had it (on a
// desktop without a window manager to do it, nobody else would). Returns the
// window's result.
int showModal(QDialog& window);
