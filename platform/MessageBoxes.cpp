#include "platform/MessageBoxes.h"

#include "platform/Application.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace {

// Centred on the screen, not over its parent or the window that is active.
// QMessageBox settles its size in its own showEvent, so the place is worked
// out after it.
class CentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
        if (shownOn) {
            const QRect area = shownOn->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
};

// The main window once it is on the screen: a box names it as its parent,
// so that a Wayland compositor, which places a client's windows itself,
// puts the box over it.
QWidget* shownMainWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(window) && window->isVisible())
            return window;
    }
    return nullptr;
}

// A modal window takes the activation away; this gives it back, with the
// focus, to the window and the control that had them before it opened.
class ActivationKeeper {
public:
    ActivationKeeper()
        : m_window(QApplication::activeWindow())
        , m_focus(QApplication::focusWidget())
    {
    }
    ~ActivationKeeper()
    {
        if (m_window && m_window->isVisible())
            m_window->activateWindow();
        if (m_focus && m_focus->isVisible() && m_focus->window() == m_window)
            m_focus->setFocus(Qt::ActiveWindowFocusReason);
    }
    ActivationKeeper(const ActivationKeeper&) = delete;
    ActivationKeeper& operator=(const ActivationKeeper&) = delete;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
};

} // namespace

void showModal(QDialog& window)
{
    const ActivationKeeper keeper;
    window.setWindowModality(Qt::ApplicationModal);
    window.exec();
}

QString withFullStop(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

void showDefaultErrorBox(const QString& message)
{
    CentredMessageBox box(QMessageBox::Critical, applicationTitle(), withFullStop(message), QMessageBox::Ok,
                          shownMainWindow());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    showModal(box);
}

void showMessageBox(const QString& text)
{
    CentredMessageBox box(shownMainWindow());
    box.setWindowTitle(applicationTitle());
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    showModal(box);
}
