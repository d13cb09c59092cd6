#include "platform/SoundBank.h"

#include "platform/RegularFile.h"

#include <array>
#include <cstdint>
#include <cstring>

#include <unistd.h>

namespace {

struct Chunk {
    std::array<char, 4> id{};
    std::uint32_t size = 0;
};

class BankFile {
public:
    explicit BankFile(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}

    std::uint64_t size() const { return m_size; }

    bool read(std::uint64_t at, void* out, std::size_t n) const
    {
        if (at + n > m_size)
            return false;
        return ::pread(m_fd, out, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
    }

    bool chunk(std::uint64_t at, Chunk& out) const
    {
        unsigned char raw[8];
        if (!read(at, raw, sizeof raw))
            return false;
        std::memcpy(out.id.data(), raw, 4);
        // RIFF sizes are little-endian.
        out.size = raw[4] | (raw[5] << 8) | (raw[6] << 16) | (std::uint32_t(raw[7]) << 24);
        return true;
    }

private:
    int m_fd;
    std::uint64_t m_size;
};

bool is(const std::array<char, 4>& id, const char* name)
{
    return std::memcmp(id.data(), name, 4) == 0;
}

// The SoundFont outline: after "RIFF" and "sfbk", the lists INFO, sdta and
// pdta in this order; the preset data holds its nine tables in their order,
// each a whole number of records. Returns what is wrong, or nullptr.
const char* soundFontProblem(const BankFile& file, std::uint32_t riffSize)
{
    if (std::uint64_t(riffSize) + 8 != file.size())
        return std::uint64_t(riffSize) + 8 > file.size() ? "it is cut short" : "its size does not match its header";

    std::uint64_t at = 12;
    const std::uint64_t end = file.size();
    const char* lists[] = {"INFO", "sdta", "pdta"};
    for (const char* name : lists) {
        Chunk list;
        std::array<char, 4> type{};
        if (!file.chunk(at, list) || !is(list.id, "LIST") || list.size < 4 || !file.read(at + 8, type.data(), 4)
            || !is(type, name))
            return "its chunks are not those of a SoundFont";
        const std::uint64_t begin = at + 12;
        const std::uint64_t listEnd = at + 8 + list.size;
        if (listEnd > end)
            return "it is cut short";

        if (is(type, "INFO")) {
            for (std::uint64_t sub = begin; sub + 8 <= listEnd;) {
                Chunk item;
                file.chunk(sub, item);
                if (is(item.id, "ifil")) {
                    unsigned char version[2];
                    if (item.size != 4 || !file.read(sub + 8, version, 2))
                        return "its version is unreadable";
                    const int major = version[0] | (version[1] << 8);
                    if (major != 2 && major != 3)
                        return "its SoundFont version is not 2 or 3";
                }
                sub += 8 + std::uint64_t(item.size);
                if (sub > listEnd)
                    return "its information chunk is damaged";
            }
        } else if (is(type, "sdta") && listEnd > begin) {
            Chunk samples;
            if (!file.chunk(begin, samples) || !is(samples.id, "smpl"))
                return "its sample data is missing";
            if (begin + 8 + std::uint64_t(samples.size) > listEnd)
                return "its sample data is cut short";
        } else if (is(type, "pdta")) {
            struct Table {
                const char* id;
                std::uint32_t record;
            };
            const Table tables[] = {{"phdr", 38}, {"pbag", 4},  {"pmod", 10}, {"pgen", 4}, {"inst", 22},
                                    {"ibag", 4},  {"imod", 10}, {"igen", 4},  {"shdr", 46}};
            std::uint64_t sub = begin;
            for (const Table& table : tables) {
                Chunk item;
                if (!file.chunk(sub, item) || !is(item.id, table.id) || item.size % table.record != 0
                    || sub + 8 + std::uint64_t(item.size) > listEnd)
                    return "its preset data is damaged";
                sub += 8 + std::uint64_t(item.size);
            }
        }
        at = listEnd;
    }
    return nullptr;
}

} // namespace

std::string soundBankProblem(const std::string& path)
{
    const std::string bank = "the sound bank " + path;
    const RegularFile opened(path);
    switch (opened.problem()) {
    case RegularFile::Problem::None:
        break;
    case RegularFile::Problem::Missing:
        return "there is no sound bank at " + path;
    case RegularFile::Problem::Folder:
    case RegularFile::Problem::NotRegular:
        return bank + " is not a regular file";
    case RegularFile::Problem::Unreadable:
        return bank + " cannot be read: " + opened.error();
    }
    const BankFile file(opened.fd(), opened.size());
    Chunk riff;
    std::array<char, 4> form{};
    if (!file.chunk(0, riff) || !is(riff.id, "RIFF") || !file.read(8, form.data(), 4))
        return bank + " is no SoundFont or DLS file";
    if (is(form, "sfbk")) {
        if (const char* problem = soundFontProblem(file, riff.size))
            return bank + " is damaged: " + problem;
        return {};
    }
    if (is(form, "DLS ")) {
        // libinstpatch reads DLS banks; only their length is looked at here.
        if (std::uint64_t(riff.size) + 8 > file.size())
            return bank + " is damaged: it is cut short";
        return {};
    }
    return bank + " is no SoundFont or DLS file";
}
