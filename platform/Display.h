#pragma once

#include <QString>

// Whether the window system that Qt is going to use can be reached, asked
// before the application object is built: Qt ends the process with an abort
// when it cannot connect, after a message that does not say why. The platform
// is chosen as Qt 6.4 chooses it: QT_QPA_PLATFORM, else a "-platform"
// argument, else Wayland and then X11 where WAYLAND_DISPLAY is set or the
// session's type is Wayland, else X11. A list ("wayland;xcb") is reachable
// when one of its entries is. Platforms other than X11 and Wayland
// (offscreen, vnc and the like) are not looked at.
//
// Returns an empty text when the display can be reached, else one line, in
// Polish, that says for each display tried which variable is missing or that
// it failed (where Qt tries X11 alone, that WAYLAND_DISPLAY is not set
// either). The trial connection to an X server that answers is kept until
// closeDisplayTrial().
QString displayProblem(int argc, char** argv);

// Whether the display that displayProblem last found there still answers,
// asked with nothing but socket, connect, write, poll and read: safe in a
// signal handler. An X server has to answer the start of a connection, a
// Wayland compositor a first request (whatever either answers), within half
// a second. True where that cannot be told (a display over the network, a
// socket handed over).
bool displayStillThere();

// What displayProblem would say of the display it last found there, once
// that is gone; empty where it found none.
QString lostDisplayProblem();

// The trial connection to an X server that displayProblem keeps, closed:
// called once Qt has connected.
void closeDisplayTrial();
