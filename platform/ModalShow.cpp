#include "platform/ModalShow.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

int showModal(QDialog& window)
{
    const QPointer<QWidget> wasActive = QApplication::activeWindow();

    window.setWindowModality(Qt::ApplicationModal);
    const int result = window.exec();

    // Activated again, a window gives the focus back to the control that had
    // it when it lost the activation.
    if (wasActive && wasActive->isVisible())
        wasActive->activateWindow();
    return result;
}
