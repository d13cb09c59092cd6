// What the window's process checks before the tune plays, without FluidSynth:
// the tune's file and the sound bank's header. Whether an audio output is
// there is the player's to say (libpulse finds its server by rules of its own).

#include "tune/Tune.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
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
