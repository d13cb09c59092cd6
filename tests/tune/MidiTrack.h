#pragma once

// Small standard MIDI files for the tests, built byte by byte.

#include "tools/MidiBytes.h"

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
        putVariableLength(m_data, delta);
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
    std::vector<std::uint8_t> m_data;
};

// A whole file: header and tracks. division is in ticks per quarter note
// (120 beats a minute unless a track sets a tempo).
inline std::vector<std::uint8_t> midiFile(std::initializer_list<MidiTrack> tracks, int format = 1, int division = 480)
{
    std::vector<std::uint8_t> out;
    putHeaderChunk(out, format, tracks.size(), division);
    for (const MidiTrack& track : tracks)
        putTrackChunk(out, track.data());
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
