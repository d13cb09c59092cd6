#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// What the sequencer has to know of a standard MIDI file before it plays it.
// FluidSynth only reads a file once playing has started, and then reports a
// bad one to its log alone, so the file is checked here first.
struct MidiFileInfo {
    int format = 0;
    int trackCount = 0;
    int division = 0;              // ticks per quarter note
    std::int64_t lengthTicks = 0;  // tick of the last event of the longest track
};

// Why a file cannot be played, in a few English words ("it is not a standard
// MIDI file", "the MIDI file is damaged: track 2 is cut short").
class MidiFileError : public std::runtime_error {
public:
    explicit MidiFileError(const std::string& reason) : std::runtime_error(reason) {}
};

// Reads the header and walks every track to its end. Throws MidiFileError.
MidiFileInfo parseMidiFile(const std::vector<std::uint8_t>& bytes);
