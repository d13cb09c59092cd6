#pragma once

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
