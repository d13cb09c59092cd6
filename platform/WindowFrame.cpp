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
        // The frame around the window (title bar, borders) stays as it is.
        const QSize decoration = frame.size() - m_window->size();
        const QRect fitted = frameToFit(frame, screen->availableGeometry(), m_window->minimumSize() + decoration);
        if (fitted.size() != frame.size())
            m_window->resize(fitted.size() - decoration);
        if (fitted.topLeft() != frame.topLeft())
            m_window->move(fitted.topLeft());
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

QRect frameToFit(const QRect& frame, const QRect& area, const QSize& smallest)
{
    QRect fitted(frame.topLeft(), frame.size().boundedTo(area.size()).expandedTo(smallest));
    if (fitted.right() > area.right())
        fitted.moveRight(area.right());
    // Still wider than the area (a window that cannot be made smaller): its
    // right end shows, where the close button is, unless the layout runs
    // from right to left.
    if (fitted.left() < area.left() && (fitted.width() <= area.width() || QGuiApplication::isRightToLeft()))
        fitted.moveLeft(area.left());
    if (fitted.bottom() > area.bottom())
        fitted.moveBottom(area.bottom());
    // The title bar shows in any case.
    if (fitted.top() < area.top())
        fitted.moveTop(area.top());
    return fitted;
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
