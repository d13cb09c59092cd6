#pragma once

#include <functional>

class QObject;
class QString;

// Hands a document to the desktop, which opens it with the program it
// associates with the file's type. A bare name is taken in the current working
// directory at the time of the call (not the program's folder). Returns
// whether the file was there to be handed over: when it is missing, or the
// working directory has been deleted meanwhile, nothing is opened.
//
// Where the desktop turns out to have nothing to open it with (no launcher,
// or the launcher ends with a failure, as xdg-open does for a type that no
// application takes), `unopened` runs later, from the event loop, unless
// `context` has gone by then. The call itself never waits for the launcher;
// the busy cursor shows while it has not answered (5 s at most), and while
// `unopened` runs.
bool openDocument(const QString& fileName, QObject* context = nullptr,
                  std::function<void()> unopened = {});

// Makes the application's file URLs (QDesktopServices::openUrl) go to the
// desktop's launcher with its output going nowhere: xdg-open writes its
// complaints ("file ... does not exist", no program for the type) on the
// terminal the program was started from. Where there is no xdg-open, Qt's
// own way is taken. A handler that a test sets for "file" replaces this one.
void keepDesktopLauncherQuiet();
