/*
 * Speaks a text through a hidden widget by setting its accessible name and then raising a show
 * event for it. An event filter on a text view feeds it: focus that arrives by Tab or Shift+Tab
 * queues an announcement of the view's text. The accessible factory has to be installed before Qt
 * first asks for the widget's interface, so the constructor sees to it.
 */
#include "platform/Announcement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

namespace {

QAccessibleInterface* accessibleAnnouncement(const QString& className, QObject* object)
{
    // Null for any other class leaves the object to the other factories.
    if (className == QLatin1String("Announcement") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

class AnnounceOnFocus : public QObject {
public:
    AnnounceOnFocus(QPlainTextEdit* view, Announcement* announcement)
        : QObject(view)
        , m_view(view)
        , m_announcement(announcement)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter belongs to the view and may outlive the announcement; the QPointer is null by
        // then.
        if (watched == m_view && event->type() == QEvent::FocusIn && m_announcement) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // After the focus has been told, or the reader would speak the
            // focused view over the announcement.
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                QTimer::singleShot(0, m_announcement, [announcement = m_announcement, view = m_view] {
                    if (announcement && view->hasFocus())
                        announcement->announce(view->toPlainText().trimmed());
                });
        }
        // False lets the view still handle its own focus event.
        return false;
    }

private:
    QPlainTextEdit* m_view;
    QPointer<Announcement> m_announcement;
};

} // namespace

Announcement::Announcement(QWidget* window)
    : QWidget(window)
{
    // A static's initialiser runs once, so further announcements add no second factory.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleAnnouncement);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("Announcement"));
    // Never drawn: it is there for the screen reader alone.
    hide();
}

void Announcement::announce(const QString& text)
{
    // The name's change is told by Qt.
    setAccessibleName(text);
    // An empty text only clears the name.
    if (text.isEmpty())
        return;
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void announceTextOnFocus(QPlainTextEdit* view, Announcement* announcement)
{
    view->installEventFilter(new AnnounceOnFocus(view, announcement));
}
