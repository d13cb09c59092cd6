#include "platform/QtMessages.h"

#include <QtGlobal>

namespace {

QtMessageHandler qtHandler = nullptr;

void dropUnlessFatal(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && qtHandler)
        qtHandler(type, context, message);
}

} // namespace

void keepQtMessagesOffTheTerminal()
{
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES") || qEnvironmentVariableIsSet("QT_LOGGING_CONF"))
        return;
    const QtMessageHandler previous = qInstallMessageHandler(dropUnlessFatal);
    // Called again (a second application object), the first one's stays.
    if (previous != dropUnlessFatal)
        qtHandler = previous;
}
