// Writes "muza.mid", the tune Tarvik plays in the background: Beethoven's
// "Ode to Joy" (public domain), arranged for General MIDI — a flute, then an
// oboe with the melody, a piano with the harmony and a bass — about a minute
// long, played through twice and closed on a held chord.
//
// The notes are kept below as readable text so that the tune can be changed
// without a MIDI editor. A token is NOTE:BEATS, where NOTE is a name with an
// optional sharp or flat and an octave (C4 is middle C), several notes joined
// by '+' sound together, R is a rest, and BEATS counts quarter notes (".5",
// "1.5" and so on are allowed). A '|' marks a bar line and is checked: every
// bar must hold exactly four beats.
//
// Usage: make_tune OUTPUT.mid

#include "tools/MidiBytes.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kDivision = 480;        // ticks per quarter note
constexpr int kTempoBpm = 120;
constexpr int kBeatsPerBar = 4;

// One pass through the theme: A A' B A'.
const char* const kMelody =
    "F#5:1 F#5:1 G5:1 A5:1 | A5:1 G5:1 F#5:1 E5:1 | D5:1 D5:1 E5:1 F#5:1 | F#5:1.5 E5:.5 E5:2 | "
    "F#5:1 F#5:1 G5:1 A5:1 | A5:1 G5:1 F#5:1 E5:1 | D5:1 D5:1 E5:1 F#5:1 | E5:1.5 D5:.5 D5:2 | "
    "E5:1 E5:1 F#5:1 D5:1 | E5:1 F#5:.5 G5:.5 F#5:1 D5:1 | E5:1 F#5:.5 G5:.5 F#5:1 E5:1 | D5:1 E5:1 A4:2 | "
    "F#5:1 F#5:1 G5:1 A5:1 | A5:1 G5:1 F#5:1 E5:1 | D5:1 D5:1 E5:1 F#5:1 | E5:1.5 D5:.5 D5:2 | ";

// The harmony under one pass, two chords to a bar.
const char* const kChords =
    "D4+F#4+A4:2 D4+F#4+A4:2 | D4+F#4+A4:2 C#4+E4+A4:2 | D4+F#4+A4:2 D4+G4+B4:2 | C#4+E4+A4:2 C#4+E4+A4:2 | "
    "D4+F#4+A4:2 D4+F#4+A4:2 | D4+F#4+A4:2 C#4+E4+A4:2 | D4+F#4+A4:2 D4+G4+B4:2 | C#4+E4+A4:2 D4+F#4+A4:2 | "
    "C#4+E4+A4:2 D4+F#4+A4:2 | C#4+E4+A4:2 D4+F#4+A4:2 | C#4+E4+A4:2 C#4+E4+A4:2 | D4+F#4+A4:2 C#4+E4+A4:2 | "
    "D4+F#4+A4:2 D4+F#4+A4:2 | D4+F#4+A4:2 C#4+E4+A4:2 | D4+F#4+A4:2 D4+G4+B4:2 | C#4+E4+A4:2 D4+F#4+A4:2 | ";

// The bass, on the first and third beat.
const char* const kBass =
    "D3:2 D3:2 | D3:2 A2:2 | D3:2 G2:2 | A2:2 A2:2 | "
    "D3:2 D3:2 | D3:2 A2:2 | D3:2 G2:2 | A2:2 D3:2 | "
    "A2:2 D3:2 | A2:2 D3:2 | A2:2 A2:2 | D3:2 A2:2 | "
    "D3:2 D3:2 | D3:2 A2:2 | D3:2 G2:2 | A2:2 D3:2 | ";

// The close after the second pass: a held D major chord.
const char* const kMelodyEnd = "D5+F#5:4 | R:4 | ";
const char* const kChordsEnd = "D4+F#4+A4:4 | R:4 | ";
const char* const kBassEnd = "D2+D3:4 | R:4 | ";

// General MIDI programs (numbered from 0).
constexpr int kFlute = 73;
constexpr int kOboe = 68;
constexpr int kPiano = 0;
constexpr int kAcousticBass = 32;

struct Note {
    std::vector<int> keys; // empty for a rest
    int ticks = 0;
};

int keyOf(const std::string& name)
{
    static const int semitones[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.empty() || name[0] < 'A' || name[0] > 'G')
        throw std::runtime_error("bad note name \"" + name + "\"");
    int key = semitones[name[0] - 'A'];
    std::size_t i = 1;
    if (i < name.size() && (name[i] == '#' || name[i] == 'b')) {
        key += name[i] == '#' ? 1 : -1;
        ++i;
    }
    if (i >= name.size())
        throw std::runtime_error("note \"" + name + "\" has no octave");
    const int octave = std::stoi(name.substr(i));
    return 12 * (octave + 1) + key;
}

std::vector<Note> parse(const std::string& text)
{
    std::vector<Note> notes;
    std::istringstream in(text);
    std::string token;
    int barTicks = 0;
    int bar = 1;
    while (in >> token) {
        if (token == "|") {
            if (barTicks != kBeatsPerBar * kDivision)
                throw std::runtime_error("bar " + std::to_string(bar) + " does not hold "
                                         + std::to_string(kBeatsPerBar) + " beats in: " + text);
            barTicks = 0;
            ++bar;
            continue;
        }
        const auto colon = token.find(':');
        if (colon == std::string::npos)
            throw std::runtime_error("token \"" + token + "\" has no length");
        Note note;
        const std::string pitches = token.substr(0, colon);
        note.ticks = static_cast<int>(std::lround(std::stod(token.substr(colon + 1)) * kDivision));
        if (pitches != "R") {
            std::istringstream keys(pitches);
            std::string key;
            while (std::getline(keys, key, '+'))
                note.keys.push_back(keyOf(key));
        }
        barTicks += note.ticks;
        notes.push_back(note);
    }
    if (barTicks != 0)
        throw std::runtime_error("the last bar is not closed in: " + text);
    return notes;
}

class Track {
public:
    void meta(int type, const std::string& data)
    {
        delta();
        m_bytes.push_back(0xFF);
        m_bytes.push_back(static_cast<std::uint8_t>(type));
        length(data.size());
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
    }

    void event(int status, int data1, int data2 = -1)
    {
        delta();
        m_bytes.push_back(static_cast<std::uint8_t>(status));
        m_bytes.push_back(static_cast<std::uint8_t>(data1));
        if (data2 >= 0)
            m_bytes.push_back(static_cast<std::uint8_t>(data2));
    }

    void wait(int ticks) { m_pending += ticks; }

    // Each note is played slightly detached so repeated notes are heard as such.
    void play(int channel, const std::vector<Note>& notes, int velocity)
    {
        for (const Note& note : notes) {
            if (note.keys.empty()) {
                wait(note.ticks);
                continue;
            }
            const int gap = note.ticks / 16;
            for (int key : note.keys)
                event(0x90 | channel, key, velocity);
            wait(note.ticks - gap);
            for (int key : note.keys)
                event(0x80 | channel, key, 0);
            wait(gap);
        }
    }

    void writeTo(std::vector<std::uint8_t>& file)
    {
        meta(0x2F, {}); // end of track, after any pending rest
        putTrackChunk(file, m_bytes);
    }

private:
    void delta()
    {
        putVariableLength(m_bytes, static_cast<std::uint32_t>(m_pending));
        m_pending = 0;
    }

    void length(std::size_t n) { putVariableLength(m_bytes, static_cast<std::uint32_t>(n)); }

    std::vector<std::uint8_t> m_bytes;
    int m_pending = 0;
};

std::vector<Note> join(std::initializer_list<std::vector<Note>> parts)
{
    std::vector<Note> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " OUTPUT.mid\n";
        return 2;
    }
    try {
        const auto melody = parse(kMelody);
        const auto chords = parse(kChords);
        const auto bass = parse(kBass);

        Track conductor;
        conductor.meta(0x03, "Oda do radosci");
        const int microsPerQuarter = 60'000'000 / kTempoBpm;
        conductor.meta(0x51, {static_cast<char>(microsPerQuarter >> 16),
                              static_cast<char>((microsPerQuarter >> 8) & 0xFF),
                              static_cast<char>(microsPerQuarter & 0xFF)});
        conductor.meta(0x58, {4, 2, 24, 8});

        // First pass on the flute, second on the oboe, same channel.
        Track lead;
        lead.meta(0x03, "Melodia");
        lead.event(0xC0, kFlute);
        lead.event(0xB0, 7, 110);
        lead.play(0, melody, 96);
        lead.event(0xC0, kOboe);
        lead.play(0, join({melody, parse(kMelodyEnd)}), 90);

        Track harmony;
        harmony.meta(0x03, "Akordy");
        harmony.event(0xC1, kPiano);
        harmony.event(0xB1, 7, 80);
        harmony.play(1, join({chords, chords, parse(kChordsEnd)}), 60);

        Track low;
        low.meta(0x03, "Bas");
        low.event(0xC2, kAcousticBass);
        low.event(0xB2, 7, 100);
        low.play(2, join({bass, bass, parse(kBassEnd)}), 90);

        const std::vector<Track*> tracks = {&conductor, &lead, &harmony, &low};
        std::vector<std::uint8_t> file;
        putHeaderChunk(file, 1, tracks.size(), kDivision);
        for (Track* track : tracks)
            track->writeTo(file);

        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        if (!out.flush())
            throw std::runtime_error(std::string("cannot write ") + argv[1]);
    } catch (const std::exception& e) {
        std::cerr << argv[0] << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}
