/*
 * Tells, before anything is played, why a tune could not sound: the sound bank is judged first,
 * then the audio outputs, and the first problem found comes back as a Polish sentence, with an
 * empty string for none. PulseAudio is judged by connecting to its socket, ALSA by the device
 * nodes in /dev/snd. What these tests cannot judge counts as present, so a yes means only that
 * playing is worth trying.
 */
#include "tune/DefaultBank.h"
#include "tune/Tune.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A setting given other than as "default".
std::optional<std::string> setting(const EngineOptions& options, const char* name)
{
    for (const auto& [key, value] : options.settings) {
        if (key == name && value != "default")
            return value;
    }
    return std::nullopt;
}

bool listening(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing zero: with a sun_path of 108 bytes, as on Linux, 107
    // characters still fit.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A socket file can outlive its server, so only an accepted connection counts.
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A server address as PulseAudio writes it: "unix:/path" or "/path" is judged
// by its socket; any other form (a list, a host, tcp:) cannot be.
bool pulseServerMayAnswer(const std::string& server)
{
    const bool one = server.find_first_of(" \t") == std::string::npos;
    if (one && server.rfind("unix:", 0) == 0)
        return listening(server.substr(5));
    return !one || server[0] != '/' || listening(server);
}

bool pulseAudio(const EngineOptions& options)
{
    // The first source that is given decides alone: a setting that fails is not followed by a look
    // at PULSE_SERVER or the runtime folder.
    if (const auto server = setting(options, "audio.pulseaudio.server"))
        return pulseServerMayAnswer(*server);
    if (const char* server = std::getenv("PULSE_SERVER"); server && *server)
        return pulseServerMayAnswer(server);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime && listening(std::string(runtime) + "/pulse/native");
}

// What ALSA's "default" would play on; a named device is not looked at.
bool alsa(const EngineOptions& options)
{
    bool found = setting(options, "audio.alsa.device").has_value();
    if (DIR* folder = ::opendir("/dev/snd")) {
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            // "pcmC0D0p" is a playback device and counts; "pcmC0D0c" only records.
            found = found || (name.rfind("pcmC", 0) == 0 && name.back() == 'p');
        }
        ::closedir(folder);
    }
    return found;
}

} // namespace

bool audioOutputMayBeThere(const EngineOptions& options)
{
    return std::any_of(options.audioDrivers.begin(), options.audioDrivers.end(), [&](const std::string& driver) {
        // A driver other than these two counts as present. An empty list gives false, so
        // problemBeforePlaying tests for that first.
        return driver == "pulseaudio" ? pulseAudio(options) : driver != "alsa" || alsa(options);
    });
}

std::string driverNames(const std::vector<std::string>& drivers)
{
    std::string list;
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        const std::string& d = drivers[i];
        // Three names join as "A, B i C", two as "A i B".
        list += i == 0 ? "" : i + 1 == drivers.size() ? " i " : ", ";
        list += d == "pulseaudio" ? "PulseAudio" : d == "alsa" ? "ALSA" : d;
    }
    return list;
}

std::string problemBeforePlaying(const EngineOptions& options)
{
    if (const std::string bank = options.soundBank.empty() ? kDefaultBank : options.soundBank; !bank.empty()) {
        if (std::string problem = soundBankProblem(bank); !problem.empty())
            return problem;
    }
    // No drivers means that no output is wanted, which is no problem.
    if (!options.audioDrivers.empty() && !audioOutputMayBeThere(options))
        return "nie można otworzyć wyjścia dźwięku (próbowano " + driverNames(options.audioDrivers) + ")";
    return {};
}
