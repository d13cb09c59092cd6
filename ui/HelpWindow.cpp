#include "ui/HelpWindow.h"

#include "platform/Application.h"
#include "platform/WindowFrame.h"
#include "ui/HelpText.h"

#include <QTextBrowser>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget* parent)
    : QDialog(parent)
    , m_text(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Tarvik — pomoc"));
    // A frame of its own, with all its buttons: it is read beside the main
    // window, not answered.
    setWindowFlags(Qt::Window);
    setModal(false);

    // The evaluation writes a one-character regional separator, else a point.
    const QString regional = regionalDecimalPoint();
    m_text->setObjectName(QStringLiteral("HelpText"));
    m_text->setHtml(helpText(regional.size() == 1 ? regional : QStringLiteral(".")));
    m_text->setOpenLinks(false);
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
