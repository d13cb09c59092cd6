#pragma once

#include <QWidget>

// Tells a screen reader a text without moving the focus: a hidden object of
// the window with the role of a notification, whose accessible name is the
// text last announced, that says it has come up each time a text is
// announced. Orca speaks a notification that shows ("notification" and its
// name) whatever has the focus; Qt's AT-SPI bridge passes the showing on as
// object:state-changed:showing.
class Announcement : public QWidget {
    Q_OBJECT

public:
    explicit Announcement(QWidget* window);

    void announce(const QString& text);
};

class QPlainTextEdit;

// When the view gets the focus from the keyboard (Tab, Shift+Tab), its whole
// text is announced: a screen reader reads a focused text view only from its
// current line.
void announceTextOnFocus(QPlainTextEdit* view, Announcement* announcement);
