#pragma once

// Finds the program's modal boxes while they are open, notes what they show
// and dismisses them as a person would, so that a test can run the code that
// opens them (and blocks in their message loop) straight through.

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool defaultIsEscape = false;    // one button that Enter and Esc both press
    QRect frame;                     // where it stood on the screen
    int width = 0;                   // inside the frame
    bool otherWindowsVisible = false;
    const QWindow* transientParent = nullptr; // the window it is a box of, for the window system
};

enum class Dismiss { Enter, Escape, CloseButton, Click };

// Key clicks and mouse clicks go in through the window, so that Qt's
// modality applies to them as it does to a person's.
inline void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(widget->window()->windowHandle(), key, modifiers);
}

// Types the text into the focused control of the widget's window, one key
// per character (Polish letters included, which QTest::keyClicks cannot),
// with the modifiers held as well, where given.
inline void typeText(QWidget* widget, const QString& text, Qt::KeyboardModifiers held = Qt::NoModifier)
{
    for (const QChar c : text) {
        const auto key = static_cast<Qt::Key>(c.toUpper().unicode());
        const Qt::KeyboardModifiers modifiers = held | (c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Click, widget->window()->windowHandle(), key, QString(c), modifiers);
    }
}

inline void clickOn(QWidget* widget, QPoint at = {})
{
    QWidget* window = widget->window();
    const QPoint local = at.isNull() ? widget->rect().center() : at;
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(window, local));
}

class BoxWatcher : public QObject {
public:
    explicit BoxWatcher(Dismiss how = Dismiss::Enter, std::function<void(QMessageBox*)> whileOpen = {})
        : m_how(how)
        , m_whileOpen(std::move(whileOpen))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start();
    }

    QList<SeenBox> boxes;
    // Modal windows that are not message boxes (such as an About window):
    // their titles; they are closed as their frame's close button does.
    QStringList otherWindows;

private:
    void look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && !qobject_cast<QMessageBox*>(modal) && modal->isVisible() && modal->windowHandle()
            && modal->windowHandle()->isExposed()) {
            otherWindows.append(modal->windowTitle());
            modal->windowHandle()->close();
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box || box->property("seenByTest").toBool() || !box->isVisible() || !box->windowHandle()
            || !box->windowHandle()->isExposed())
            return;
        box->setProperty("seenByTest", true);
        SeenBox seen;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        const auto buttons = box->buttons();
        for (const QAbstractButton* button : buttons)
            seen.buttons.append(button->text());
        seen.defaultIsEscape = buttons.size() == 1 && box->defaultButton() == buttons.first()
                               && box->escapeButton() == buttons.first();
        seen.frame = box->frameGeometry();
        seen.width = box->width();
        seen.transientParent = box->windowHandle()->transientParent();
        const auto windows = QApplication::topLevelWidgets();
        for (const QWidget* w : windows)
            seen.otherWindowsVisible |= w != box && w->isVisible() && !w->inherits("QMenu");
        boxes.append(seen);
        if (m_whileOpen)
            m_whileOpen(box);
        switch (m_how) {
        case Dismiss::Enter:
            pressKey(box, Qt::Key_Return);
            break;
        case Dismiss::Escape:
            pressKey(box, Qt::Key_Escape);
            break;
        case Dismiss::CloseButton:
            box->windowHandle()->close();
            break;
        case Dismiss::Click:
            if (!buttons.isEmpty())
                clickOn(buttons.first());
            break;
        }
    }

    Dismiss m_how;
    std::function<void(QMessageBox*)> m_whileOpen;
    QTimer m_timer;
};

// Boxes that no BoxWatcher has taken for two seconds, noted and dismissed:
// a box nobody expected (a player given up while a test listens to the
// sink) would otherwise hold the test in its modal loop until Qt Test gives
// the function up.
class StrayBoxes : public QObject {
public:
    StrayBoxes()
    {
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->property("seenByTest").toBool() || !box->isVisible()) {
                m_open.invalidate();
            } else if (!m_open.isValid()) {
                m_open.start();
            } else if (m_open.elapsed() > 2000) {
                box->setProperty("seenByTest", true);
                texts.append(box->text());
                box->done(QMessageBox::Ok);
                m_open.invalidate();
            }
        });
        m_timer.start();
    }

    QStringList texts;

private:
    QTimer m_timer;
    QElapsedTimer m_open;
};
