#include "platform/WindowFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <initializer_list>
#include <tuple>
#include <vector>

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
    OnScreen(QWidget* window, Sizing sizing)
        : QObject(window)
        , m_window(window)
        , m_fixedWhereItFits(sizing == Sizing::FixedWhereItFits)
        , m_sizeableMinimum(window->minimumSize())
    {
        // Fixed from the start, so that a window manager reads it so when
        // the window is first mapped.
        if (m_fixedWhereItFits)
            window->setFixedSize(window->size());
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
        const QSize smallest = m_fixedWhereItFits ? m_sizeableMinimum : m_window->minimumSize();
        const QRect fitted = frameToFit(frame, screen->availableGeometry(), smallest + decoration);
        if (fitted.size() != frame.size()) {
            if (m_fixedWhereItFits) {
                m_fixedWhereItFits = false;
                m_window->setMinimumSize(m_sizeableMinimum);
                m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            }
            m_window->resize(fitted.size() - decoration);
        }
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
    bool m_fixedWhereItFits;
    QSize m_sizeableMinimum;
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

QRect frameBeside(const QSize& size, const QRect& other, const QRect& keepClear, const QRect& area)
{
    // Each coordinate's candidates: where the frame touches `other` or
    // `keepClear` from either side, is level with `other`, or touches an
    // edge of the area. What the frame covers of a rectangle is, along each
    // axis, a function that changes its slope only there, so the least of it
    // lies among these.
    const auto candidates = [](int length, int areaStart, int areaEnd, std::initializer_list<int> wanted) {
        std::vector<int> places;
        for (const int place : wanted)
            places.push_back(std::clamp(place, areaStart, std::max(areaStart, areaEnd - length + 1)));
        return places;
    };
    const int w = size.width(), h = size.height();
    const std::vector<int> xs = candidates(w, area.left(), area.right(),
                                           {other.right() + 1, other.left() - w, other.left(), other.right() - w + 1,
                                            keepClear.right() + 1, keepClear.left() - w, area.left(), area.right()});
    const std::vector<int> ys = candidates(h, area.top(), area.bottom(),
                                           {other.top(), other.bottom() + 1, other.top() - h, other.bottom() - h + 1,
                                            keepClear.bottom() + 1, keepClear.top() - h, area.top(), area.bottom()});
    // Beside it first (right, left, below, above), level with it.
    std::vector<QPoint> places = {{xs[0], ys[0]}, {xs[1], ys[0]}, {xs[2], ys[1]}, {xs[2], ys[2]}};
    for (const int x : xs)
        for (const int y : ys)
            places.emplace_back(x, y);

    const auto covered = [](const QRect& a, const QRect& b) {
        const QRect both = a.intersected(b);
        return both.isEmpty() ? 0LL : static_cast<long long>(both.width()) * both.height();
    };
    // Over the part to keep clear, how much of the other window, how far from it.
    const auto cost = [&](const QPoint& place) {
        const QRect frame(place, size);
        const int gapX = std::max({0, other.left() - frame.right() - 1, frame.left() - other.right() - 1});
        const int gapY = std::max({0, other.top() - frame.bottom() - 1, frame.top() - other.bottom() - 1});
        return std::tuple(covered(frame, keepClear) > 0, covered(frame, other), gapX + gapY);
    };
    QPoint best = places.front();
    for (const QPoint& place : places) {
        if (cost(place) < cost(best))
            best = place;
    }
    return QRect(best, size);
}

void keepOnScreen(QWidget* window, Sizing sizing)
{
    window->installEventFilter(new OnScreen(window, sizing));
}

void makeWithoutMaximise(QWidget* window)
{
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window->installEventFilter(new NoMaximise(window));
}
