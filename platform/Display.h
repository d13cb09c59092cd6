#pragma once

#include <QString>

// Whether the window system that Qt is going to use can be reached, asked
// before the application object is built: Qt ends the process with an abort
// when it cannot connect, after a message that does not say why. The platform
// is chosen as Qt chooses it: QT_QPA_PLATFORM, else a "-platform" argument,
// else the session's type (Wayland, unless on GNOME, where Qt stays on X11),
// else X11. A list ("wayland;xcb") is reachable when one of its entries is.
// Platforms other than X11 and Wayland (offscreen, vnc and the like) are not
// looked at.
//
// Returns an empty text when the display can be reached, else one line, in
// Polish, that says which variable is missing or which display failed.
QString displayProblem(int argc, char** argv);
