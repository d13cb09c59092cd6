#pragma once

// How a standard MIDI file writes its numbers and chunks: shared by the tune
// generator and the tests' own small files. The standard library only, so
// that tests may include it.

#include <cstddef>
#include <cstdint>
#include <vector>

// A variable-length quantity: seven bits a byte, the most significant first,
// the top bit set on every byte but the last.
inline void putVariableLength(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    std::uint8_t bytes[5];
    int count = 0;
    bytes[count++] = value & 0x7F;
    while (value >>= 7)
        bytes[count++] = static_cast<std::uint8_t>(0x80 | (value & 0x7F));
    while (count > 0)
        out.push_back(bytes[--count]);
}

// Four bytes, the most significant first.
inline void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The header chunk; division is in ticks per quarter note.
inline void putHeaderChunk(std::vector<std::uint8_t>& out, int format, std::size_t tracks, int division)
{
    out.insert(out.end(), {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<std::uint8_t>(format),
                           static_cast<std::uint8_t>(tracks >> 8), static_cast<std::uint8_t>(tracks & 0xFF),
                           static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division & 0xFF)});
}

// A track chunk around the track's events.
inline void putTrackChunk(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& events)
{
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    put32(out, static_cast<std::uint32_t>(events.size()));
    out.insert(out.end(), events.begin(), events.end());
}
