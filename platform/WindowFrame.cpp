#include "platform/WindowFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

class NoMaximise : public QObject {
public:
    explicit NoMaximise(QWidget* window)
        : QObject(window)
        , m_window(window)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::WindowStateChange
            && (m_window->windowState() & Qt::WindowMaximized)) {
            // Not from inside the state change itself: the platform window
            // is still settling it.
            QTimer::singleShot(0, m_window, [window = m_window] {
                window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
            });
        }
        return false;
    }

private:
    QWidget* m_window;
};

class OnScreen : public QObject {
public:
    explicit OnScreen(QWidget* window)
        : QObject(window)
        , m_window(window)
    {
    }

    bool frameKnown() const { return m_window->frameGeometry() != m_window->geometry(); }

    void fitOnce()
    {
        if (m_framePending && m_window->isVisible()) {
            m_framePending = false;
            fit();
        }
    }

    void fit()
    {
        const QRect frame = m_window->frameGeometry();
        const QScreen* screen = QGuiApplication::screenAt(frame.center());
        if (!screen)
            screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QPoint place = placeToFit(frame, screen->availableGeometry());
        if (place != frame.topLeft())
            m_window->move(place);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // Moved before the window manager has framed it, a window on X11
            // ends up a title bar's height away from where it was put; so
            // the place is looked at once the frame is there (by the first
            // paint or activation after mapping), or shortly after showing
            // where no window manager puts one around it.
            if (frameKnown() || !QGuiApplication::platformName().startsWith(QLatin1String("xcb"))) {
                fit();
                break;
            }
            m_framePending = true;
            QTimer::singleShot(500, this, [this] { fitOnce(); });
            break;
        case QEvent::Paint:
        case QEvent::WindowActivate:
            if (frameKnown())
                fitOnce();
            break;
        case QEvent::Hide:
            m_framePending = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* m_window;
    bool m_framePending = false;
};

} // namespace

QPoint placeToFit(const QRect& frame, const QRect& area)
{
    QPoint place = frame.topLeft();
    if (frame.right() > area.right())
        place.rx() -= frame.right() - area.right();
    if (place.x() < area.left())
        place.rx() = area.left();
    if (frame.bottom() > area.bottom())
        place.ry() -= frame.bottom() - area.bottom();
    if (place.y() < area.top())
        place.ry() = area.top();
    return place;
}

void keepOnScreen(QWidget* window)
{
    window->installEventFilter(new OnScreen(window));
}

void makeSizeableWithoutMaximise(QWidget* window)
{
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window->installEventFilter(new NoMaximise(window));
}
