#pragma once

#include <QString>

// The message with the default error box's full stop: added when the message
// is not empty and its last character's code is above that of ".", so that
// "Brak pliku" gets one and "Koniec.", "Stop!" or "(x)" do not.
QString withFullStop(const QString& message);

// The default error box: the application title as caption, the stop icon, one
// OK button, the message with withFullStop(). Modal to the whole program;
// afterwards the active window and the focus are where they were.
void showDefaultErrorBox(const QString& message);

// The program's message box: the application title as caption, no icon, the
// text wrapped at words, one button "OK" that Enter, Esc and the close button
// all stand for; centred on the screen and modal to the whole program.
// Returns when the box has been closed, with the focus back where it was.
void showMessageBox(const QString& text);
