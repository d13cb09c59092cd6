#include "tune/Tune.h"

#include <algorithm>
#include <climits>

namespace {

[[noreturn]] void damaged(const std::string& what)
{
    throw TuneError("plik MIDI jest uszkodzony: " + what);
}

// Reads bytes [pos, end) of a file; a read past the end is damage, told as cut.
struct Reader {
    std::span<const std::uint8_t> bytes;
    std::size_t pos;
    std::size_t end;
    std::string cut;

    std::size_t remaining() const { return end - pos; }
    const std::uint8_t* data() const { return bytes.data() + pos; }
    void skip(std::size_t n)
    {
        if (remaining() < n)
            damaged(cut);
        pos += n;
    }
    std::uint8_t byte() { return skip(1), bytes[pos - 1]; }
    std::uint32_t u32()
    {
        std::uint32_t out = 0;
        for (int i = 0; i < 4; ++i)
            out = (out << 8) | byte();
        return out;
    }
    // A variable-length quantity: at most four bytes, seven bits each.
    std::uint32_t quantity(const std::string& tooLong)
    {
        std::uint32_t out = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = byte();
            out = (out << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return out;
        }
        damaged(tooLong);
    }
    bool tag(const char* name) { return remaining() >= 4 && std::equal(name, name + 4, data()) && (pos += 4); }
};

// FluidSynth's player takes at most 127 tracks: it reads the count from the
// header's low byte as a signed value, so 128 and more give it no track at all.
constexpr int kMostTracks = 127;

// Meta events whose data FluidSynth reads at a fixed length; any other length
// makes it refuse the whole file.
struct FixedMeta {
    std::uint8_t type;
    std::uint32_t length;
    const char* name;
};
constexpr FixedMeta kFixedMetas[] = {
    {0x2F, 0, "końca ścieżki"},
    {0x51, 3, "tempa"},
    {0x54, 5, "przesunięcia SMPTE"},
    {0x58, 4, "metrum"},
    {0x59, 2, "tonacji"},
};

// Walks one track and returns the tick of its end-of-track event; notes the
// programs it chooses.
std::int64_t trackLength(Reader in, int number, std::bitset<128>& programs)
{
    const std::string track = "ścieżka " + std::to_string(number);
    in.cut = track + " jest ucięta";
    std::int64_t tick = 0;
    std::uint8_t running = 0;
    while (true) {
        tick += in.quantity(track + " ma czas delta dłuższy niż cztery bajty");
        const std::uint8_t status = in.byte();
        std::size_t dataBytes = 0;
        if (status < 0x80) {
            // Running status: this byte is already the first data byte.
            // System exclusive and meta events end a running status.
            if (running == 0)
                damaged(track + " zawiera zdarzenie bez bajtu statusu");
            dataBytes = ((running & 0xF0) == 0xC0 || (running & 0xF0) == 0xD0) ? 0 : 1;
        } else if (status < 0xF0) {
            running = status;
            dataBytes = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
        } else if (status == 0xF0) {
            running = 0;
            dataBytes = in.quantity(in.cut);
        } else if (status == 0xF7) {
            damaged(track + " zawiera zdarzenie ucieczki (F7), którego odtwarzacz nie potrafi odczytać");
        } else if (status == 0xFF) {
            running = 0;
            const std::uint8_t type = in.byte();
            const std::uint32_t length = in.quantity(in.cut);
            for (const FixedMeta& meta : kFixedMetas) {
                if (meta.type == type && meta.length != length)
                    damaged(track + " ma zdarzenie " + meta.name + " o długości " + std::to_string(length)
                            + (length == 1 ? " bajtu" : " bajtów") + " zamiast " + std::to_string(meta.length));
            }
            if (type == 0x2F)
                return tick;
            if (type == 0x51 && in.remaining() >= 3 && in.data()[0] == 0 && in.data()[1] == 0 && in.data()[2] == 0)
                damaged(track + " ustawia zerowe tempo");
            dataBytes = length;
        } else {
            damaged(track + " zawiera zdarzenie, które nie należy do pliku");
        }
        if ((running & 0xF0) == 0xC0)
            programs.set(status < 0x80 ? status : in.remaining() > 0 ? in.data()[0] & 0x7F : 0);
        in.skip(dataBytes);
        if (in.remaining() == 0)
            damaged(track + " nie ma zdarzenia końca ścieżki");
    }
}

std::string printableTag(const std::uint8_t* tag)
{
    std::string text(tag, tag + 4);
    std::replace_if(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c >= 0x7F; }, '?');
    return text;
}

} // namespace

std::int64_t parseMidiFile(std::span<const std::uint8_t> bytes, std::bitset<128>* programs)
{
    std::bitset<128> chosen;
    Reader in{bytes, 0, bytes.size(), {}};
    if (bytes.size() < 8 || !in.tag("MThd"))
        throw TuneError("to nie jest standardowy plik MIDI");
    const std::uint32_t headerLength = in.u32();
    // FluidSynth reads the tracks straight after a six-byte header.
    if (headerLength != 6 || in.remaining() < 6)
        damaged("jego nagłówek nie ma sześciu bajtów, jak w standardowym pliku MIDI");

    const std::uint8_t* h = in.data();
    in.skip(6);
    const int format = (h[0] << 8) | h[1];
    const int tracks = (h[2] << 8) | h[3];
    if (format > 2)
        damaged("nieznany format " + std::to_string(format));
    if (h[4] & 0x80)
        throw TuneError("plik MIDI liczy czas w klatkach SMPTE, których odtwarzacz nie obsługuje");
    if (h[4] == 0 && h[5] == 0)
        damaged("nie podaje liczby impulsów na ćwierćnutę");
    if (tracks == 0)
        damaged("nie zawiera żadnej ścieżki");
    if (tracks > kMostTracks)
        throw TuneError("plik MIDI ma za dużo ścieżek (" + std::to_string(tracks)
                            + "); odtwarzacz odtwarza najwyżej " + std::to_string(kMostTracks));

    std::int64_t longest = 0;
    for (int number = 1; number <= tracks; ++number) {
        if (in.remaining() == 0)
            damaged("kończy się przed ścieżką " + std::to_string(number));
        if (in.remaining() < 8)
            damaged("kończy się w nagłówku ścieżki " + std::to_string(number));
        // FluidSynth expects each track where the one before it ended: a chunk
        // of any other kind there makes it refuse the file, although the
        // format asks readers to skip such chunks. After the last track,
        // anything may follow.
        if (!in.tag("MTrk"))
            damaged("zawiera blok \u201E" + printableTag(in.data()) + "\u201D tam, gdzie powinna się zaczynać ścieżka "
                    + std::to_string(number));
        const std::uint32_t length = in.u32();
        const std::size_t start = in.pos;
        in.cut = "ścieżka " + std::to_string(number) + " jest ucięta";
        in.skip(length);
        const std::int64_t ticks = trackLength(Reader{bytes, start, in.pos, {}}, number, chosen);
        // FluidSynth counts a track's ticks in an int.
        if (ticks > INT_MAX)
            damaged("ścieżka " + std::to_string(number) + " jest dłuższa, niż odtwarzacz potrafi zliczyć");
        longest = std::max(longest, ticks);
    }
    // FluidSynth reads as many tracks as the header counts and plays those
    // alone: a tune whose header counts fewer would play its first tracks
    // only, or be silent.
    for (Reader rest = in; rest.remaining() >= 8;) {
        if (rest.tag("MTrk"))
            damaged("zawiera więcej ścieżek, niż podaje jego nagłówek (" + std::to_string(tracks) + ")");
        rest.skip(4);
        if (const std::uint32_t length = rest.u32(); rest.remaining() >= length)
            rest.pos += length;
        else
            break;
    }
    if (programs)
        *programs = chosen;
    return longest;
}
