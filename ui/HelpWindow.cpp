#include "ui/HelpWindow.h"

#include "evaluation/EvaluateBands.h"
#include "platform/Application.h"
#include "platform/WindowFrame.h"
#include "ui/HelpText.h"

#include <QApplication>
#include <QHideEvent>
#include <QTextEdit>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget* parent)
    : QDialog(parent)
    , m_text(new QTextEdit(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Tarvik — pomoc"));
    // A frame of its own, with all its buttons: it is read beside the main
    // window, not answered.
    setWindowFlags(Qt::Window);
    setModal(false);

    // The factors are written as the results are.
    const std::string regional = regionalDecimalPoint().toStdString();
    m_text->setObjectName(QStringLiteral("HelpText"));
    m_text->setHtml(helpText(QString::fromUtf8(separatorOrPoint(regional))));
    // Read-only, with a caret that the arrow keys move, so that a screen
    // reader reads the help line by line (a QTextBrowser is told to screen
    // readers as a label, of which they read only the name).
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_text->setAccessibleName(QStringLiteral("Pomoc"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
    resize(560, 480);
    keepOnScreen(this);
}

void HelpWindow::showOnTop()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    m_text->setFocus(Qt::OtherFocusReason);
}

void HelpWindow::hideEvent(QHideEvent* event)
{
    // Closed while it was active, it gives the activation back to the main
    // window (on a desktop without a window manager, nobody else would).
    QDialog::hideEvent(event);
    const QWidget* active = QApplication::activeWindow();
    if ((!active || active == this) && !event->spontaneous() && parentWidget() && parentWidget()->window()->isVisible())
        parentWidget()->window()->activateWindow();
}
