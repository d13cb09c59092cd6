#pragma once

#include <QString>

class QDialog;

// The message with the default error box's full stop: added when the message
// is not empty and its last character's code is above that of ".", so that
// "Brak pliku" gets one and "Koniec.", "Stop!" or "(x)" do not.
QString withFullStop(const QString& message);

// Shows a hidden window modally: the program's other windows take no input
// until it is closed; closing hides it. Afterwards the window that was active
// before is active again, with the focus on the control that had it (on a
// desktop without a window manager to do it, nobody else would).
void showModal(QDialog& window);

// The default error box: the application title as caption, the stop icon, one
// OK button, the message with withFullStop(); centred on the screen and shown
// with showModal. Both boxes name the main window as their parent once it is
// on the screen.
void showDefaultErrorBox(const QString& message);

// The program's message box: the application title as caption, no icon, the
// text wrapped at words, one button "OK" that Enter, Esc and the close button
// all stand for; centred on the screen and shown with showModal.
void showMessageBox(const QString& text);
