#include "ModalShow.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

int ShowModal(QDialog& window)
{
    const QPointer<QWidget> wasActive = QApplication::activeWindow();
    const QPointer<QWidget> hadFocus = QApplication::focusWidget();

    window.setWindowModality(Qt::ApplicationModal);
    const int result = window.exec();

    if (wasActive && wasActive->isVisible())
        wasActive->activateWindow();
    if (hadFocus && hadFocus->isVisible() && hadFocus->window() == wasActive)
        hadFocus->setFocus(Qt::ActiveWindowFocusReason);
    return result;
}
