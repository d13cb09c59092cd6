#include "platform/QtMessages.h"

#include "platform/Display.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include <locale.h>
#include <signal.h>
#include <unistd.h>

// Last: Xlib defines macros (Bool, Status, None) that Qt's headers use as names.
#include <X11/Xlib.h>

namespace {

// Qt's own handler, and what the program's does before it.
QtMessageHandler qtHandler = nullptr;
bool quiet = false;
// The line that tells the display's loss, made before anything can crash.
char lostLine[1024];
std::size_t lostLength = 0;

// Ends the program with its line if the display has gone; safe in a signal
// handler (nothing but write and _exit, and displayStillThere). Qt's threads
// may find the loss together: one tells it, the others wait for the end.
void endIfDisplayLost()
{
    static std::atomic_flag told;
    if (lostLength > 0 && !displayStillThere()) {
        while (told.test_and_set())
            ::pause();
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, lostLine, lostLength);
        ::_exit(1);
    }
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Qt's xcb plugin ends on a fatal message when it cannot connect, and
    // says "The X11 connection broke" before it (or Xlib) ends the program
    // on a broken connection; its Wayland plugin "The Wayland connection
    // broke", before it ends with status 1 (and nothing else said).
    if (type == QtFatalMsg || message.startsWith(QLatin1String("The X11 connection broke"))
        || message.startsWith(QLatin1String("The Wayland connection broke")))
        endIfDisplayLost();
    if ((!quiet || type == QtFatalMsg) && qtHandler)
        qtHandler(type, context, message);
}

// A connection that breaks while Qt's xcb plugin is still opening it meets
// Xlib's own handler, which prints and exits, before Qt puts its one in place.
int lostX11Connection(Display*)
{
    endIfDisplayLost();
    ::_exit(1);
}

// Qt's xcb plugin dereferences the replies that a connection broken while it
// sets up the screens no longer gives: a crash with the display gone is told
// as its loss. Any other crash goes on as one (the handler is reset).
void crashed(int)
{
    endIfDisplayLost();
}

void installHandler()
{
    const QtMessageHandler previous = qInstallMessageHandler(handle);
    // Installed again (a second application object), Qt's stays.
    if (previous != handle)
        qtHandler = previous;
}

} // namespace

void keepQtMessagesOffTheTerminal()
{
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES") || qEnvironmentVariableIsSet("QT_LOGGING_CONF"))
        return;
    quiet = true;
    installHandler();
}

void endOnLostDisplay(const QByteArray& line)
{
    lostLength = std::min<std::size_t>(static_cast<std::size_t>(line.size()), sizeof lostLine);
    std::memcpy(lostLine, line.constData(), lostLength);
    installHandler();
    XSetIOErrorHandler(lostX11Connection);
    struct sigaction action = {};
    action.sa_handler = crashed;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGBUS, &action, nullptr);
}

void keepLibrariesOffTheTerminal()
{
    ::setenv("PULSE_LOG_SYSLOG", "1", 0);
    // Fontconfig reads the language from the locale's name and complains
    // about one it cannot read ("LC_ALL=1234"); where the C library does not
    // know the locale either, the program runs in "C" anyway.
    if (qEnvironmentVariableIsEmpty("FC_LANG")) {
        if (const locale_t regional = ::newlocale(LC_CTYPE_MASK, "", locale_t{}))
            ::freelocale(regional);
        else
            ::setenv("FC_LANG", "pl", 1);
    }
}
