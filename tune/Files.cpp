#include "tune/Files.h"
#include "tune/Tune.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the system says of a failed open or read, in our own words.
std::string systemError(int error)
{
    switch (error) {
    case ENOENT: return "nie ma takiego pliku";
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
// or a device is refused before anything is read from it.
class RegularFile {
public:
    enum Problem { None, Missing, Folder, NotRegular, Unreadable };

    explicit RegularFile(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))
    {
        struct stat info {};
        if (m_fd < 0) {
            m_error = errno;
            problem = m_error == ENOENT || m_error == ENOTDIR ? Missing : Unreadable;
        } else if (::fstat(m_fd, &info) != 0) {
            m_error = errno;
            problem = Unreadable;
        } else if (S_ISDIR(info.st_mode)) {
            problem = Folder;
        } else if (!S_ISREG(info.st_mode)) {
            problem = NotRegular;
        } else {
            size = static_cast<std::uint64_t>(info.st_size);
        }
    }
    ~RegularFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    std::string error() const { return systemError(m_error); }

    // n bytes at offset at; false on a failure or a short read.
    bool read(std::uint64_t at, void* out, std::size_t n) const
    {
        return ::pread(m_fd, out, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
    }
    ssize_t readSome(void* out, std::size_t n)
    {
        ssize_t got;
        do
            got = ::read(m_fd, out, n);
        while (got < 0 && errno == EINTR);
        if (got < 0)
            m_error = errno;
        return got;
    }

    Problem problem = None;
    std::uint64_t size = 0;

private:
    int m_fd;
    int m_error = 0;
};

std::string quoted(const std::string& path)
{
    return "\u201E" + path + "\u201D";
}

} // namespace

std::vector<std::uint8_t> readTuneFile(const std::string& path)
{
    RegularFile file(path);
    switch (file.problem) {
    case RegularFile::None: break;
    case RegularFile::Missing: throw TuneError("nie ma takiego pliku");
    case RegularFile::Folder: throw TuneError("to folder, a nie plik");
    case RegularFile::NotRegular: throw TuneError("to nie jest zwykły plik");
    case RegularFile::Unreadable: throw TuneError("nie można odczytać pliku: " + file.error());
    }
    const TuneError tooLarge("plik jest za duży jak na melodię (najwyżej "
                             + std::to_string(kLargestTune / (1024 * 1024)) + " MiB)");
    if (file.size > kLargestTune)
        throw tooLarge;
    // One byte more than is allowed tells a file that has grown since.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size) + 1);
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = file.readSome(bytes.data() + filled, bytes.size() - filled);
        if (n < 0)
            throw TuneError("nie można odczytać pliku: " + file.error());
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
        if (filled > kLargestTune)
            throw tooLarge;
        if (filled == bytes.size())
            bytes.resize(std::min(bytes.size() * 2, kLargestTune + 1));
    }
    bytes.resize(filled);
    return bytes;
}

std::string soundBankProblem(const std::string& path)
{
    const std::string bank = "bank brzmień " + quoted(path);
    const RegularFile file(path);
    switch (file.problem) {
    case RegularFile::None: break;
    case RegularFile::Missing: return "nie ma banku brzmień " + quoted(path);
    case RegularFile::Folder:
    case RegularFile::NotRegular: return bank + " nie jest zwykłym plikiem";
    case RegularFile::Unreadable: return "nie można odczytać banku brzmień " + quoted(path) + ": " + file.error();
    }
    unsigned char head[12];
    if (file.size < sizeof head || !file.read(0, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0
        || (std::memcmp(head + 8, "sfbk", 4) != 0 && std::memcmp(head + 8, "DLS ", 4) != 0))
        return bank + " nie jest plikiem SoundFont ani DLS";
    // A bank cut short (an interrupted download) FluidSynth would refuse only
    // after handing it to libinstpatch. RIFF numbers are little-endian.
    const std::uint64_t riffSize = head[4] | (head[5] << 8) | (head[6] << 16) | (std::uint64_t(head[7]) << 24);
    if (riffSize + 8 > file.size)
        return bank + " jest uszkodzony: jest krótszy, niż podaje jego nagłówek";
    return {};
}
