#include "platform/Display.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <wayland-client.h>
#include <xcb/xcb.h>

#include <cstring>
#include <optional>

namespace {

QByteArray requestedPlatforms(int argc, char** argv)
{
    if (const QByteArray fromEnvironment = qgetenv("QT_QPA_PLATFORM"); !fromEnvironment.isEmpty())
        return fromEnvironment;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return argv[i + 1];
    }
    if (qgetenv("XDG_SESSION_TYPE") == "wayland") {
        const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP").toLower();
        const QByteArray session = qgetenv("XDG_SESSION_DESKTOP").toLower();
        if (!desktop.contains("gnome") && !session.contains("gnome"))
            return "wayland";
    }
    return "xcb";
}

// std::nullopt when the display answers, else what went wrong.
std::optional<QString> x11Problem()
{
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("zmienna DISPLAY nie jest ustawiona");
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed)
        return QStringLiteral("nie można połączyć się z ekranem X11 „%1”").arg(QString::fromLocal8Bit(display));
    return std::nullopt;
}

std::optional<QString> waylandProblem()
{
    // libwayland takes over the socket that WAYLAND_SOCKET hands it, so a
    // trial connection would leave none for Qt.
    if (!qgetenv("WAYLAND_SOCKET").isEmpty())
        return std::nullopt;
    // Without WAYLAND_DISPLAY libwayland tries "wayland-0" in the runtime
    // folder; without that folder it says so on the terminal itself.
    const QByteArray socket = qgetenv("WAYLAND_DISPLAY");
    if (!socket.startsWith('/') && qgetenv("XDG_RUNTIME_DIR").isEmpty())
        return QStringLiteral("zmienna XDG_RUNTIME_DIR nie jest ustawiona");
    if (wl_display* display = wl_display_connect(nullptr)) {
        wl_display_disconnect(display);
        return std::nullopt;
    }
    if (socket.isEmpty())
        return QStringLiteral("zmienna WAYLAND_DISPLAY nie jest ustawiona");
    return QStringLiteral("nie można połączyć się z ekranem Wayland „%1”").arg(QString::fromLocal8Bit(socket));
}

} // namespace

QString displayProblem(int argc, char** argv)
{
    const QList<QByteArray> platforms = requestedPlatforms(argc, argv).split(';');
    std::optional<QString> first;
    for (const QByteArray& entry : platforms) {
        const qsizetype colon = entry.indexOf(':');
        const QByteArray name = (colon < 0 ? entry : entry.left(colon)).trimmed();
        std::optional<QString> problem;
        if (name == "xcb")
            problem = x11Problem();
        else if (name.startsWith("wayland"))
            problem = waylandProblem();
        else
            return QString();
        if (!problem)
            return QString();
        if (!first)
            first = problem;
    }
    return first ? QStringLiteral("brak ekranu: %1.").arg(*first) : QString();
}
