/*
 * Checks sound banks by reading their RIFF structure, without loading them. Both checks open the
 * path through RegularFile and read at absolute offsets through BankFile, which refuses reads past
 * the file's end. The first looks only at the file's start and its declared length; the second
 * walks the chunks, notes where the sample data and sample headers are, and then compares the two.
 */
#include "platform/SoundBank.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

struct Chunk {
    std::array<char, 4> id{};
    std::uint32_t size = 0;
};

// Borrows the descriptor: the RegularFile it comes from must outlive it.
class BankFile {
public:
    explicit BankFile(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}

    std::uint64_t size() const { return m_size; }

    bool read(std::uint64_t at, void* out, std::size_t n) const
    {
        if (at + n > m_size)
            return false;
        // A short read counts as a failure, so a caller never works on a half-filled buffer.
        return ::pread(m_fd, out, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
    }

    bool chunk(std::uint64_t at, Chunk& out) const
    {
        unsigned char raw[8];
        if (!read(at, raw, sizeof raw))
            return false;
        std::memcpy(out.id.data(), raw, 4);
        out.size = little32(raw + 4);
        return true;
    }

    // RIFF numbers are little-endian.
    static std::uint32_t little32(const unsigned char* p)
    {
        // The top byte is widened first: shifted as an int, a value of 0x80 or more would reach
        // the sign bit.
        return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
    }

private:
    int m_fd;
    std::uint64_t m_size;
};

// Compares exactly four bytes, so a name must have four characters, padded with a space where
// shorter ("DLS ").
bool is(const std::array<char, 4>& id, const char* name)
{
    return std::memcmp(id.data(), name, 4) == 0;
}

std::string quoted(const std::string& path)
{
    return "\u201E" + path + "\u201D";
}

} // namespace

std::string soundBankProblem(const std::string& path)
{
    const std::string bank = "bank brzmień " + quoted(path);
    const RegularFile opened(path);
    switch (opened.problem()) {
    case RegularFile::Problem::None:
        break;
    case RegularFile::Problem::Missing:
        return "nie ma banku brzmień " + quoted(path);
    case RegularFile::Problem::Folder:
    case RegularFile::Problem::NotRegular:
        return bank + " nie jest zwykłym plikiem";
    case RegularFile::Problem::Unreadable:
        return "nie można odczytać banku brzmień " + quoted(path) + ": " + opened.error();
    }
    const BankFile file(opened.fd(), opened.size());
    Chunk riff;
    // The form type follows the eight bytes of the RIFF chunk's id and size.
    std::array<char, 4> form{};
    if (!file.chunk(0, riff) || !is(riff.id, "RIFF") || !file.read(8, form.data(), 4)
        || (!is(form, "sfbk") && !is(form, "DLS ")))
        return bank + " nie jest plikiem SoundFont ani DLS";
    // A bank cut short (an interrupted download) FluidSynth would refuse
    // only after handing it to libinstpatch, which complains on the terminal.
    if (std::uint64_t(riff.size) + 8 > file.size())
        return bank + " jest uszkodzony: jest krótszy, niż podaje jego nagłówek";
    return {};
}

// An empty result also means that nothing could be judged: the file does not open, is no
// SoundFont, or has chunks that cannot be followed.
std::string soundBankContentProblem(const std::string& path)
{
    const RegularFile opened(path);
    if (opened.problem() != RegularFile::Problem::None)
        return {};
    const BankFile file(opened.fd(), opened.size());
    Chunk riff;
    std::array<char, 4> form{};
    if (!file.chunk(0, riff) || !file.read(8, form.data(), 4) || !is(form, "sfbk"))
        return {};

    // The lists INFO (the version), sdta (the samples) and pdta (where the
    // sample headers are); whatever else is wrong FluidSynth's load tells.
    int major = 2;
    std::uint64_t sampleBytes = 0;
    bool samplesFound = false;
    std::uint64_t headersAt = 0;
    std::uint32_t headersSize = 0;
    // Bytes after the declared RIFF chunk are not walked, nor is anything past the file's real
    // end.
    const std::uint64_t end = std::min<std::uint64_t>(file.size(), std::uint64_t(riff.size) + 8);
    for (std::uint64_t at = 12; at + 12 <= end;) {
        Chunk list;
        std::array<char, 4> type{};
        if (!file.chunk(at, list) || !is(list.id, "LIST") || !file.read(at + 8, type.data(), 4))
            return {};
        // A list's size covers its four-byte type, so its items start at 12 but its end counts
        // from 8.
        const std::uint64_t listEnd = std::min<std::uint64_t>(end, at + 8 + list.size);
        for (std::uint64_t sub = at + 12; sub + 8 <= listEnd;) {
            Chunk item;
            if (!file.chunk(sub, item))
                return {};
            if (is(type, "INFO") && is(item.id, "ifil")) {
                unsigned char version[2];
                // Where no version is read, major stays 2 and the samples are counted as 16-bit
                // ones.
                if (file.read(sub + 8, version, 2))
                    major = version[0] | (version[1] << 8);
            } else if (is(type, "sdta") && is(item.id, "smpl")) {
                sampleBytes = item.size;
                samplesFound = true;
            } else if (is(type, "pdta") && is(item.id, "shdr")) {
                // Only the place is noted: the headers are judged after the walk, so the order of
                // the lists does not matter.
                headersAt = sub + 8;
                headersSize = item.size;
            }
            // Chunks are padded to an even length: an item of 5 bytes takes 8 + 5 + 1 = 14. The
            // sum is in 64 bits, so a huge size ends the loop instead of wrapping round.
            sub += 8 + std::uint64_t(item.size) + (item.size & 1);
        }
        at += 8 + std::uint64_t(list.size) + (list.size & 1);
    }
    constexpr std::uint32_t kRecord = 46;
    // Two records are the least worth checking: one sample and the record that ends the table.
    if (!samplesFound || headersAt == 0 || headersSize < 2 * kRecord)
        return {};
    std::vector<unsigned char> headers(headersSize);
    if (!file.read(headersAt, headers.data(), headers.size()))
        return {};
    // FluidSynth takes a bank whose sample headers point past its sample
    // data, and plays nothing of those samples; the last record only ends
    // the table.
    for (std::uint32_t i = 0; i + 1 < headersSize / kRecord; ++i) {
        // A table of 138 bytes has 138 / 46 = 3 records, of which 0 and 1 are looked at.
        const unsigned char* record = headers.data() + std::size_t(i) * kRecord;
        const std::uint32_t start = BankFile::little32(record + 20);
        const std::uint32_t stop = BankFile::little32(record + 24);
        const unsigned type = record[44] | (record[45] << 8);
        if (type & 0x8000) // in the ROM of a sound card, not in the file
            continue;
        // SoundFont 3 counts compressed samples in bytes, others in 16-bit samples.
        const std::uint64_t limit = major == 3 && (type & 0x10) ? sampleBytes : sampleBytes / 2;
        // The end is exclusive: 1000 bytes of 16-bit samples give a limit of 500, so a stop of 500
        // passes and 501 does not.
        if (start > stop || stop > limit)
            return "bank brzmień " + quoted(path) + " jest uszkodzony: jego próbki wskazują poza dane próbek";
    }
    return {};
}
