#include "platform/MenuShortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {

class MenuShortcutFilter : public QObject {
public:
    explicit MenuShortcutFilter(QWidget* window)
        : QObject(window)
        , m_window(window)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
            return false;
        const auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() != m_window)
            return false;
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(keyEvent->keyCombination());
        const auto actions = m_window->findChildren<QAction*>();
        for (const QAction* action : actions) {
            if (action->isEnabled() && action->shortcuts().contains(pressed)) {
                // Not claimed: Qt goes on to the shortcut itself.
                event->ignore();
                return true;
            }
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

void giveMenuShortcutsPriority(QWidget* window)
{
    // ShortcutOverride goes straight to the focused control, so the filter
    // has to sit on the application to see it first.
    qApp->installEventFilter(new MenuShortcutFilter(window));
}
