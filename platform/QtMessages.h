#pragma once

class QByteArray;

// Keeps Qt's messages (warnings, debug output and the like, from Qt and from
// the program alike) off the terminal: the program reports what it has to say
// in its boxes. A developer who asks for them, with QT_LOGGING_RULES or
// QT_LOGGING_CONF in the environment, gets Qt's own handling back: the
// messages that the rules let through are printed as usual. A fatal message
// is printed in any case, as the program ends on it.
//
// Called first thing, before the application object is built, as Qt talks
// while it connects to the display.
void keepQtMessagesOffTheTerminal();

// Where Qt finds the display gone (it cannot connect after all, or the
// connection breaks later, or Qt's xcb plugin crashes on the replies a
// broken connection no longer gives), Qt's own end (its text and an abort,
// Xlib's "XIO" lines, or the crash) gives way to printing `line` on
// standard error and ending with status 1. Where the display still answers,
// Qt's handling goes on. Called, whatever the logging rules, before the
// application object is built and after displayProblem has found the
// display (platform/Display.h), which is what is asked after.
void endOnLostDisplay(const QByteArray& line);

// Keeps the libraries that write on the terminal themselves, not through Qt,
// from doing so in environments a user may well have: libpulse (its cookie
// in a read-only home) writes to the system log instead, fontconfig is told
// the interface's language where the locale's is one the system does not
// know. Neither overrides what the user set for it. Called while the program
// has one thread only: it changes the environment.
void keepLibrariesOffTheTerminal();
