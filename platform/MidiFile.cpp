/*
 * Checks the bytes of a standard MIDI file and works out its timing and its length in ticks,
 * throwing MidiFileError at the first thing it does not accept. parseMidiFile reads the header,
 * then goes from chunk to chunk with one Reader, handing trackLength a second one confined to the
 * data of a single track. The longest track gives the length of the file. Events are stepped over
 * by size, not interpreted, apart from the one that ends a track.
 */
#include "MidiFile.h"

#include <algorithm>
#include <climits>

namespace {

// A cursor over the bytes from begin up to, not including, end. It refers to the vector, which
// must outlive it; a copy moves on its own. Failed reads return false, and all but quantity() then
// leave the position where it was.
class Reader {
public:
    Reader(const std::vector<std::uint8_t>& bytes, std::size_t begin, std::size_t end)
        : m_bytes(bytes), m_pos(begin), m_end(end)
    {
    }

    bool atEnd() const { return m_pos >= m_end; }
    std::size_t remaining() const { return m_end - m_pos; }
    std::size_t pos() const { return m_pos; }

    bool byte(std::uint8_t& out)
    {
        if (atEnd())
            return false;
        out = m_bytes[m_pos++];
        return true;
    }

    // Compares n with what is left instead of adding first, so a huge length from the file cannot
    // wrap the position.
    bool skip(std::size_t n)
    {
        if (remaining() < n)
            return false;
        m_pos += n;
        return true;
    }

    bool u32(std::uint32_t& out)
    {
        if (remaining() < 4)
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i)
            out = (out << 8) | m_bytes[m_pos++];
        return true;
    }

    // A variable-length quantity: at most four bytes, seven bits each.
    bool quantity(std::uint32_t& out)
    {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b;
            if (!byte(b))
                return false;
            // High bits come first: 83 60 gives 3, then 3 * 128 + 96 = 480.
            out = (out << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        // The fourth byte still announced another. All four are consumed, so trackLength uses
        // atEnd() to tell this from data that ran out.
        return false;
    }

    bool tag(const char* name)
    {
        if (remaining() < 4 || !std::equal(name, name + 4, m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos)))
            return false;
        m_pos += 4;
        return true;
    }

private:
    const std::vector<std::uint8_t>& m_bytes;
    std::size_t m_pos;
    std::size_t m_end;
};

[[noreturn]] void damaged(const std::string& what)
{
    throw MidiFileError("the MIDI file is damaged: " + what);
}

// Walks one track and returns the tick of its end-of-track event.
std::int64_t trackLength(Reader in, int number)
{
    const std::string track = "track " + std::to_string(number);
    std::int64_t tick = 0;
    std::uint8_t running = 0;
    while (true) {
        std::uint32_t delta;
        if (!in.quantity(delta))
            damaged(track + (in.atEnd() ? " is cut short" : " has a delta time longer than four bytes"));
        // 64 bits wide, since nine of the largest deltas (268435455 each) already exceed an int;
        // parseMidiFile checks the limit afterwards.
        tick += delta;
        std::uint8_t status;
        if (!in.byte(status))
            damaged(track + " is cut short");
        std::size_t dataBytes = 0;
        if (status < 0x80) {
            // Running status: this byte is already the first data byte.
            if (running == 0)
                damaged(track + " has an event without a status byte");
            // One fewer than after a status byte: in 90 3C 40 00 3C 00, the second 3C is read as
            // status and only the last 00 remains to skip.
            dataBytes = ((running & 0xF0) == 0xC0 || (running & 0xF0) == 0xD0) ? 0 : 1;
        } else if (status < 0xF0) {
            running = status;
            dataBytes = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
        } else if (status == 0xF0 || status == 0xF7) {
            running = 0;
            std::uint32_t length;
            if (!in.quantity(length))
                damaged(track + " is cut short");
            dataBytes = length;
        } else if (status == 0xFF) {
            running = 0;
            std::uint8_t type;
            std::uint32_t length;
            if (!in.byte(type) || !in.quantity(length))
                damaged(track + " is cut short");
            // Anything after this event in the chunk is ignored, as the caller moves on by the
            // chunk's length.
            if (type == 0x2F)
                return tick;
            dataBytes = length;
        } else {
            damaged(track + " holds an event that does not belong in a file");
        }
        if (!in.skip(dataBytes))
            damaged(track + " is cut short");
        if (in.atEnd())
            damaged(track + " has no end-of-track event");
    }
}

} // namespace

MidiFileInfo parseMidiFile(const std::vector<std::uint8_t>& bytes)
{
    Reader in(bytes, 0, bytes.size());
    std::uint32_t headerLength;
    if (!in.tag("MThd") || !in.u32(headerLength))
        throw MidiFileError("it is not a standard MIDI file");
    // FluidSynth reads the tracks straight after a six-byte header.
    if (headerLength != 6 || in.remaining() < 6)
        damaged("its header is not the six bytes a standard MIDI file has");

    std::uint8_t h[6];
    for (auto& b : h)
        in.byte(b);
    MidiFileInfo info;
    info.format = (h[0] << 8) | h[1];
    info.trackCount = (h[2] << 8) | h[3];
    if (info.format > 2)
        damaged("its format " + std::to_string(info.format) + " is unknown");
    // Tested before the two bytes are joined, so division stays within 15 bits: 01 E0 gives 480.
    if (h[4] & 0x80)
        throw MidiFileError("the MIDI file counts time in SMPTE frames, which the sequencer cannot play");
    info.division = (h[4] << 8) | h[5];
    if (info.division == 0)
        damaged("it gives no ticks per quarter note");
    if (info.trackCount == 0)
        damaged("it holds no tracks");

    // Counts track chunks only, so other kinds may stand between them; bytes after the last
    // announced track are not looked at.
    int found = 0;
    while (found < info.trackCount) {
        if (in.atEnd())
            damaged("it ends before track " + std::to_string(found + 1));
        const bool isTrack = in.tag("MTrk");
        std::uint32_t length;
        // tag() has moved past the name only if it matched; another name is skipped here, so that
        // the length is read from the same place.
        if ((!isTrack && !in.skip(4)) || !in.u32(length))
            damaged("it ends inside the header of a chunk");
        if (in.remaining() < length) {
            if (isTrack)
                damaged("track " + std::to_string(found + 1) + " is cut short");
            damaged("it ends inside a chunk");
        }
        if (isTrack) {
            ++found;
            // The track is walked by its own Reader, leaving this one at the start of the chunk's
            // data for the skip below.
            info.lengthTicks = std::max(info.lengthTicks, trackLength(Reader(bytes, in.pos(), in.pos() + length), found));
        }
        // Chunks of unknown kinds are skipped, as the format asks readers to do.
        in.skip(length);
    }
    // FluidSynth counts ticks in an int.
    if (info.lengthTicks > INT_MAX)
        damaged("it is longer than the sequencer can count");
    return info;
}
