#include "platform/Display.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QtGlobal>

#include <wayland-client.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Empty where none is asked for and Qt chooses.
QByteArray requestedPlatforms(int argc, char** argv)
{
    if (const QByteArray fromEnvironment = qgetenv("QT_QPA_PLATFORM"); !fromEnvironment.isEmpty())
        return fromEnvironment;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return argv[i + 1];
    }
    return {};
}

// The display found there, for displayStillThere: its sockets (an abstract
// name and a path for X11) and whether it is an X server.
struct FoundDisplay {
    QString lost; // the problem, once it is gone
    sockaddr_storage addresses[4]{};
    socklen_t lengths[4]{};
    int count = 0;
    bool x11 = false;
    bool known = false;
};
FoundDisplay g_found;
xcb_connection_t* g_probe = nullptr; // the trial connection to the X server, while it is kept

void addSocket(const QByteArray& path, bool abstract)
{
    const qsizetype start = abstract ? 1 : 0;
    if (g_found.count == 4 || path.isEmpty() || start + path.size() >= qsizetype(sizeof sockaddr_un::sun_path))
        return;
    auto& address = reinterpret_cast<sockaddr_un&>(g_found.addresses[g_found.count]);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + start, path.constData(), static_cast<std::size_t>(path.size()));
    g_found.lengths[g_found.count++] = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + start + path.size() + !abstract);
}

// ":0", ":0.1", "unix:0": the local server's sockets, as xcb tries them;
// "host:10.0" (an ssh session's), the server's TCP port.
void foundX11(const QByteArray& display)
{
    g_found = {};
    g_found.x11 = true;
    g_found.lost = QStringLiteral("brak ekranu: nie można połączyć się z ekranem X11 „%1”.").arg(QString::fromLocal8Bit(display));
    const qsizetype colon = display.lastIndexOf(':');
    const QByteArray host = display.left(colon);
    bool digits = false;
    const unsigned number = display.mid(colon + 1).split('.').first().toUInt(&digits);
    if (colon < 0 || !digits || number > 59535)
        return;
    if (host.isEmpty() || host == "unix") {
        addSocket("/tmp/.X11-unix/X" + QByteArray::number(number), true);
        addSocket("/tmp/.X11-unix/X" + QByteArray::number(number), false);
    } else if (addrinfo* found = nullptr;
               ::getaddrinfo(host.constData(), QByteArray::number(6000 + number).constData(), nullptr, &found) == 0) {
        for (addrinfo* a = found; a && g_found.count < 4; a = a->ai_next) {
            if (a->ai_socktype == SOCK_STREAM && a->ai_addrlen <= sizeof(sockaddr_storage)) {
                std::memcpy(&g_found.addresses[g_found.count], a->ai_addr, a->ai_addrlen);
                g_found.lengths[g_found.count++] = a->ai_addrlen;
            }
        }
        ::freeaddrinfo(found);
    }
    g_found.known = g_found.count > 0;
}

void foundWayland()
{
    g_found = {};
    const QByteArray name = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0")).toLocal8Bit();
    g_found.lost = QStringLiteral("brak ekranu: nie można połączyć się z ekranem Wayland „%1”.").arg(QString::fromLocal8Bit(name));
    addSocket(name.startsWith('/') ? name : qgetenv("XDG_RUNTIME_DIR") + '/' + name, false);
    g_found.known = g_found.count > 0 && qgetenv("WAYLAND_SOCKET").isEmpty();
}

// Any answer, within half a second, of an X server to the start of a
// connection (success, failure or a request to authenticate), or of a
// compositor to a first request (a sync): a compositor that is being killed
// still takes connections for a moment, and answers none.
bool answers(int fd, bool x11)
{
    const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::uint32_t sync[3] = {1, 12 << 16, 2}; // wl_display@1.sync(new wl_callback@2)
    pollfd in{fd, POLLIN, 0};
    char reply = 0;
    return ::write(fd, x11 ? static_cast<const void*>(setup) : sync, 12) == 12 && ::poll(&in, 1, 500) == 1
           && ::read(fd, &reply, 1) == 1;
}

// std::nullopt when the display answers, else what went wrong.
std::optional<QString> x11Problem()
{
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("zmienna DISPLAY nie jest ustawiona");
    // Kept until Qt has connected: an X server whose last client leaves
    // resets, and drops a connection it took meanwhile (Qt's, on a bare X
    // server such as Xvfb).
    closeDisplayTrial();
    g_probe = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(g_probe) == 0)
        return std::nullopt;
    closeDisplayTrial();
    return QStringLiteral("nie można połączyć się z ekranem X11 „%1”").arg(QString::fromLocal8Bit(display));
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
    QByteArray requested = requestedPlatforms(argc, argv);
    QStringList problems;
    // Qt's own choice: Wayland first where WAYLAND_DISPLAY is set or the
    // session is a Wayland one, then X11; else X11 alone, and a line about
    // it names the compositor that was not named either.
    if (requested.isEmpty() && (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")) {
        requested = "wayland;xcb";
    } else if (requested.isEmpty()) {
        requested = "xcb";
        problems << QStringLiteral("zmienna WAYLAND_DISPLAY nie jest ustawiona");
    }
    for (const QByteArray& entry : requested.split(';')) {
        const qsizetype colon = entry.indexOf(':');
        const QByteArray name = (colon < 0 ? entry : entry.left(colon)).trimmed();
        std::optional<QString> problem;
        if (name == "xcb")
            problem = x11Problem();
        else if (name.startsWith("wayland"))
            problem = waylandProblem();
        else
            return g_found = {}, QString();
        if (!problem) {
            if (name == "xcb")
                foundX11(qgetenv("DISPLAY"));
            else
                foundWayland();
            return QString();
        }
        problems << *problem;
    }
    return QStringLiteral("brak ekranu: %1.").arg(problems.join(QStringLiteral("; ")));
}

bool displayStillThere()
{
    if (!g_found.known)
        return true;
    bool there = false;
    for (int i = 0; i < g_found.count && !there; ++i) {
        // Not blocking: a host over the network that is gone takes long to say so.
        const auto* address = reinterpret_cast<const sockaddr*>(&g_found.addresses[i]);
        const int fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        pollfd out{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        there = fd >= 0
                && (::connect(fd, address, g_found.lengths[i]) == 0
                    || (errno == EINPROGRESS && ::poll(&out, 1, 500) == 1
                        && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0))
                && answers(fd, g_found.x11);
        if (fd >= 0)
            ::close(fd);
    }
    return there;
}

QString lostDisplayProblem()
{
    return g_found.lost;
}

void closeDisplayTrial()
{
    if (g_probe)
        xcb_disconnect(std::exchange(g_probe, nullptr));
}
