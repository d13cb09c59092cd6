// Part of the program only, not of tarvik_ui (which the tests link): the
// main window's tune starts getting ready (sound bank, audio output) before
// main() runs, so that the second core builds it while the application object
// connects to the display and the window is built. The player of the main
// window takes it over; its Open still returns only once the device is open
// or has failed.
#include "MediaPlayer.h"

namespace {

const bool tuneUnderWay = (PrepareMediaDevices(), true);

} // namespace
