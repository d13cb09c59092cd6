#include "ui/HelpWindow.h"

#include "evaluation/EvaluateBands.h"
#include "platform/Application.h"
#include "platform/WindowFrame.h"
#include "ui/HelpText.h"

#include <QApplication>
#include <QHideEvent>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget* parent, const QWidget* keepClear)
    : QDialog(parent)
    , m_text(new QTextEdit(this))
    , m_keepClear(keepClear)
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
    // Beside the main window the first time, and again once that has moved,
    // unless this one has been moved from where it was put; else where it
    // was left.
    const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    if (!m_placed || (main && main->pos() != m_mainAt && pos() == m_placedAt)) {
        m_placed = true;
        placeBesideParent();
    }
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    m_text->setFocus(Qt::OtherFocusReason);
}

void HelpWindow::placeBesideParent()
{
    const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    if (!main || !main->isVisible())
        return;
    const QScreen* screen = main->screen();
    if (!screen)
        return;
    // Not shown yet, it has no frame of its own: the main window's tells
    // what the window manager puts around a window.
    const QRect mainFrame = main->frameGeometry();
    const QSize frameSize = size() + mainFrame.size() - main->size();
    const QRect keepClear = m_keepClear ? QRect(m_keepClear->mapToGlobal(QPoint(0, 0)), m_keepClear->size()) : QRect();
    // A window's place is its frame's: the frame goes where it is put.
    m_mainAt = main->pos();
    m_placedAt = frameBeside(frameSize, mainFrame, keepClear, screen->availableGeometry()).topLeft();
    move(m_placedAt);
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
