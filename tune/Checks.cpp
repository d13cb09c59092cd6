// What the window's process checks before the tune plays, without FluidSynth:
// the tune's file, the sound bank's header, and that an audio output may be
// there.

#include "tune/Tune.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A background tune is a few kilobytes; anything larger is refused unread.
constexpr std::size_t kLargestTune = 4 * 1024 * 1024;

// What the system says of a failed open or read, in our own words.
std::string systemError(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return "brak uprawnień";
    case EIO: return "błąd wejścia-wyjścia";
    case ENODEV:
    case ENXIO: return "nie ma takiego urządzenia";
    case ELOOP: return "pętla dowiązań symbolicznych";
    case EMFILE:
    case ENFILE: return "za dużo otwartych plików";
    default: return "błąd systemowy nr " + std::to_string(error);
    }
}

// A file opened for reading only when it is a regular file. It is opened
// without blocking, so that a FIFO (which would wait for a writer for ever)
// or a device is refused before anything is read from it. Its problem is the
// text given for a file that is not there, a folder, another kind of file,
// or one that cannot be read (then followed by the system's words); empty
// when it is open.
struct RegularFile {
    RegularFile(const std::string& path, const std::array<std::string, 4>& problems)
        : fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))
    {
        struct stat info {};
        if (const int error = fd < 0 || ::fstat(fd, &info) != 0 ? errno : 0; error != 0)
            problem = error == ENOENT || error == ENOTDIR ? problems[0] : problems[3] + systemError(error);
        else if (!S_ISREG(info.st_mode))
            problem = S_ISDIR(info.st_mode) ? problems[1] : problems[2];
        size = static_cast<std::uint64_t>(info.st_size);
    }
    ~RegularFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    const int fd;
    std::string problem;
    std::uint64_t size = 0;
};

// A setting given other than as "default".
std::optional<std::string> setting(const EngineOptions& options, const char* name)
{
    for (const auto& [key, value] : options.settings) {
        if (key == name && value != "default")
            return value;
    }
    return std::nullopt;
}

// Whether a server may answer on the socket at path: not when nothing
// listens there. A name longer than a socket's holds is cut, by the server
// and its clients alike, by rules this does not follow: it may answer.
bool listening(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return true;
    if (path.empty())
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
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
            found = found || (name.rfind("pcmC", 0) == 0 && name.back() == 'p');
        }
        ::closedir(folder);
    }
    return found;
}

// Whether an audio output may be there, judged without FluidSynth in well
// under a millisecond: not when no PulseAudio server listens on the local
// socket that the setting or PULSE_SERVER names, or else on the runtime
// folder's, and ALSA's "default" has no playback device. (libpulse also
// looks in client.conf, on the X11 root window and at the system-wide
// socket, which this does not.) A server over the network, a list of
// servers, a named ALSA device or another driver cannot be judged here, and
// may be there.
bool audioOutputMayBeThere(const EngineOptions& options)
{
    return std::any_of(options.audioDrivers.begin(), options.audioDrivers.end(), [&](const std::string& driver) {
        return driver == "pulseaudio" ? pulseAudio(options) : driver != "alsa" || alsa(options);
    });
}

// Why the sound bank at path cannot be loaded, in a few Polish words naming
// it ("nie ma banku brzmień „/usr/share/sounds/sf2/x.sf2”"), or an empty
// string when its header looks sound. Only the header is read, so a missing,
// foreign or cut-short bank is told at once, before the window; FluidSynth's
// own load judges the rest.
std::string soundBankProblem(const std::string& path)
{
    const std::string quoted = "\u201E" + path + "\u201D";
    const std::string bank = "bank brzmień " + quoted;
    const RegularFile file(path, {"nie ma banku brzmień " + quoted, bank + " nie jest zwykłym plikiem",
                                  bank + " nie jest zwykłym plikiem", "nie można odczytać banku brzmień " + quoted + ": "});
    if (!file.problem.empty())
        return file.problem;
    unsigned char head[12];
    if (::pread(file.fd, head, sizeof head, 0) != sizeof head || std::memcmp(head, "RIFF", 4) != 0
        || (std::memcmp(head + 8, "sfbk", 4) != 0 && std::memcmp(head + 8, "DLS ", 4) != 0))
        return bank + " nie jest plikiem SoundFont ani DLS";
    // A bank cut short (an interrupted download) FluidSynth would refuse only
    // after handing it to libinstpatch. RIFF numbers are little-endian.
    const std::uint64_t riffSize = head[4] | (head[5] << 8) | (head[6] << 16) | (std::uint64_t(head[7]) << 24);
    if (riffSize + 8 > file.size)
        return bank + " jest uszkodzony: jest krótszy, niż podaje jego nagłówek";
    return {};
}

} // namespace

std::vector<std::uint8_t> readTuneFile(const std::string& path)
{
    const RegularFile file(path, {"nie ma takiego pliku", "to folder, a nie plik", "to nie jest zwykły plik",
                                  "nie można odczytać pliku: "});
    if (!file.problem.empty())
        throw TuneError(file.problem);
    if (file.size > kLargestTune)
        throw TuneError("plik jest za duży jak na melodię (najwyżej " + std::to_string(kLargestTune >> 20) + " MiB)");
    // What the file held when it was opened; a file that shrinks meanwhile
    // ends early.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno != EINTR)
            throw TuneError("nie można odczytać pliku: " + systemError(errno));
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(std::max<ssize_t>(n, 0));
    }
    bytes.resize(filled);
    return bytes;
}

std::string driverNames(const std::vector<std::string>& drivers)
{
    std::string list;
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        const std::string& d = drivers[i];
        list += i == 0 ? "" : i + 1 == drivers.size() ? " i " : ", ";
        list += d == "pulseaudio" ? "PulseAudio" : d == "alsa" ? "ALSA" : d;
    }
    return list;
}

std::string problemBeforePlaying(const EngineOptions& options)
{
    if (std::string problem = soundBankProblem(options.soundBank); !problem.empty())
        return problem;
    if (!options.audioDrivers.empty() && !audioOutputMayBeThere(options))
        return "nie można otworzyć wyjścia dźwięku (próbowano " + driverNames(options.audioDrivers) + ")";
    return {};
}
