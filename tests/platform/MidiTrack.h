#pragma once

// Small standard MIDI files for the tests, built byte by byte.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <vector>

class MidiTrack {
public:
    MidiTrack& bytes(std::uint32_t delta, std::initializer_list<int> event)
    {
        quantity(delta);
        for (int b : event)
            m_data.push_back(static_cast<std::uint8_t>(b));
        return *this;
    }

    MidiTrack& raw(std::initializer_list<int> data)
    {
        for (int b : data)
            m_data.push_back(static_cast<std::uint8_t>(b));
        return *this;
    }

    // A note held for the given ticks on channel 0.
    MidiTrack& note(std::uint32_t delta, int key, std::uint32_t ticks, int velocity = 100)
    {
        bytes(delta, {0x90, key, velocity});
        return bytes(ticks, {0x80, key, 0});
    }

    MidiTrack& end(std::uint32_t delta = 0) { return bytes(delta, {0xFF, 0x2F, 0x00}); }

    const std::vector<std::uint8_t>& data() const { return m_data; }

private:
    void quantity(std::uint32_t v)
    {
        std::uint8_t buf[5];
        int n = 0;
        buf[n++] = v & 0x7F;
        while (v >>= 7)
            buf[n++] = static_cast<std::uint8_t>(0x80 | (v & 0x7F));
        while (n > 0)
            m_data.push_back(buf[--n]);
    }

    std::vector<std::uint8_t> m_data;
};

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A whole file: header and tracks. division is in ticks per quarter note
// (120 beats a minute unless a track sets a tempo).
inline std::vector<std::uint8_t> midiFile(std::initializer_list<MidiTrack> tracks, int format = 1, int division = 480)
{
    std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<std::uint8_t>(format)};
    out.push_back(static_cast<std::uint8_t>(tracks.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(tracks.size() & 0xFF));
    out.push_back(static_cast<std::uint8_t>(division >> 8));
    out.push_back(static_cast<std::uint8_t>(division & 0xFF));
    for (const MidiTrack& track : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        put32(out, static_cast<std::uint32_t>(track.data().size()));
        out.insert(out.end(), track.data().begin(), track.data().end());
    }
    return out;
}

// A tune of repeated notes: the melody sounds all the time, so every stretch
// of it is audible. At 120 beats a minute and 480 ticks a beat, 960 ticks
// make a second.
inline std::vector<std::uint8_t> steadyTune(int seconds)
{
    MidiTrack track;
    track.bytes(0, {0xC0, 0}); // piano
    for (int i = 0; i < seconds * 4; ++i)
        track.note(0, 60 + (i % 8), 240);
    track.end();
    return midiFile({track});
}

inline void writeFile(const QString& path, const std::vector<std::uint8_t>& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}
