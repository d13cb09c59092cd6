#pragma once

#include <QDialog>

class QHideEvent;
class QTextEdit;

// The program's own help: a window of its own, titled "Tarvik — pomoc",
// read-only, scrolling and resizable, that does not hold up the main window.
// Esc closes it; shown again, the same window comes to the front. It opens
// beside its parent's window where the screen has room, else where it covers
// the least of it, and not over `keepClear` (a part of that window) where any
// place can: the first time, and again whenever that window has moved since,
// unless the user has moved this one.
class HelpWindow : public QDialog {
    Q_OBJECT

public:
    explicit HelpWindow(QWidget* parent = nullptr, const QWidget* keepClear = nullptr);

    // Shows the window, or brings it to the front when it is up, with the
    // text ready for reading (focused, so a screen reader starts on it).
    void showOnTop();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void placeBesideParent();

    QTextEdit* m_text;
    const QWidget* m_keepClear;
    bool m_placed = false;
    QPoint m_mainAt;   // where the main window was when this was placed
    QPoint m_placedAt; // and where this was put
};
