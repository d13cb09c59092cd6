#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// What the player has to know of a standard MIDI file before it plays it.
// FluidSynth's player reads a file only once playing has started, refuses a
// whole file for a single construct it does not take, and says so only in its
// log; so the file is checked here first, against the same rules, and what
// this check accepts FluidSynth plays in full.
struct MidiFileInfo {
    int format = 0;
    int trackCount = 0;
    int division = 0;              // ticks per quarter note
    std::int64_t lengthTicks = 0;  // tick of the last end-of-track event
};

// Why a file cannot be played, in a few Polish words ("to nie jest
// standardowy plik MIDI", "plik MIDI jest uszkodzony: ścieżka 2 jest ucięta").
class MidiFileError : public std::runtime_error {
public:
    explicit MidiFileError(const std::string& reason) : std::runtime_error(reason) {}
};

// A background tune is a few kilobytes; anything larger than this is refused
// before it is read.
inline constexpr std::size_t kLargestTune = 4 * 1024 * 1024;

// The bytes of the file at path. Only a regular file is read, opened without
// blocking (a FIFO or a device is refused at once), and only up to
// kLargestTune bytes. Uses no Qt. Throws MidiFileError.
std::vector<std::uint8_t> readTuneFile(const std::string& path);

// Reads the header and walks every track to its end. Throws MidiFileError.
MidiFileInfo parseMidiFile(std::span<const std::uint8_t> bytes);
