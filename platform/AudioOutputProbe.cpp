/*
 * Guesses from sockets and device files whether one of the configured audio drivers would find an
 * output. The drivers are tried in turn and the first that looks usable settles it. For PulseAudio
 * a server address is worked out and a connection to its Unix socket is tried; for ALSA the device
 * folder is searched.
 */
#include "platform/AudioOutputProbe.h"

#include "platform/FluidEngine.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::optional<std::string> setting(const EngineOptions& options, const char* name)
{
    for (const auto& [key, value] : options.settings) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

bool listening(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its terminating zero, which the copy below includes.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A socket file alone proves nothing: connecting fails when no server listens behind it.
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A server address as PulseAudio writes them: "unix:/path" or "/path"; any
// other form (a list, a host, tcp:) is not looked at.
std::optional<std::string> socketPath(const std::string& server)
{
    // "unix:/run/p" gives "/run/p".
    if (server.rfind("unix:", 0) == 0)
        return server.substr(5);
    if (!server.empty() && server[0] == '/')
        return server;
    return std::nullopt;
}

bool pulseServerListening(const EngineOptions& options)
{
    // The first source that names a server decides: the engine's setting, then PULSE_SERVER, then
    // the socket in the runtime folder. A named server that does not answer is not followed by a
    // try of the next source.
    if (const auto server = setting(options, "audio.pulseaudio.server"); server && *server != "default") {
        const auto path = socketPath(*server);
        return path && listening(*path);
    }
    if (const char* server = std::getenv("PULSE_SERVER"); server && *server) {
        const auto path = socketPath(server);
        return path && listening(*path);
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime && listening(std::string(runtime) + "/pulse/native");
}

bool alsaPlaybackDevice(const EngineOptions& options)
{
    // A device other than "default" is not judged, so it counts as unlikely.
    if (const auto device = setting(options, "audio.alsa.device"); device && *device != "default")
        return false;
    DIR* folder = ::opendir("/dev/snd");
    if (!folder)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        // "pcmC0D0p" is a playback device, "pcmC0D0c" a capture one.
        if (name.rfind("pcmC", 0) == 0 && name.back() == 'p') {
            found = true;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

} // namespace

bool audioOutputLikely(const EngineOptions& options)
{
    // Drivers other than these two are passed over.
    for (const std::string& driver : options.audioDrivers) {
        if (driver == "pulseaudio" && pulseServerListening(options))
            return true;
        if (driver == "alsa" && alsaPlaybackDevice(options))
            return true;
    }
    return false;
}
