#include "platform/WindowFrame.h"

#include <QEvent>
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

} // namespace

void makeSizeableWithoutMaximise(QWidget* window)
{
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window->installEventFilter(new NoMaximise(window));
}
