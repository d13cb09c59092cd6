#pragma once

// The background tune: a standard MIDI file played on FluidSynth by the
// player program tarvik-tune, which the window's process starts and talks to
// a line at a time. This is all the rest of the program sees of it; no Qt.
//
// tarvik-tune FILE BANK DRIVERS [SETTING=VALUE]... sets those FluidSynth
// settings, each by the type FluidSynth gives it, opens the first of the
// comma-separated audio drivers that opens (for "pulseaudio" an output of its
// own, which finds its server as libpulse does) and writes "output". Its
// first line of input ("open") says that the tune is in FILE (the window's
// process puts the bytes it checked into a file in memory, which it then
// seals, and names the descriptor the player inherits: /proc/self/fd/N); it
// reads the tune from there, has FluidSynth load the sound bank and reads the
// samples of every preset the tune can choose (nothing of the bank is read
// once it plays), writes "ready", then takes
//   play, stop (silent at once, the position kept: the next play goes on
//   from there, from silence), rewind, render N
// and answers each with "done TICK PLAYING" (1 or 0), any other line with
// "unknown LINE". With no driver nothing sounds, and "render N" writes the
// next N left, then N right, samples (floats) into the file audio.file.name:
// the tests' ears. While the tune plays without its output (the sound
// server gone), it tries the output again once a second. It also writes
//   wait TEXT     before it tries each of FluidSynth's outputs at the start
//                 (not its own PulseAudio output: a server that does not
//                 answer within kOutputAnswer is its problem at once): the
//                 problem, should "output" not follow within kOutputAnswer;
//   problem TEXT  what keeps it from playing (a setting FluidSynth would
//                 not take included), before it ends with status 1;
//   end TICK      the tune has played to its end.
// It ends with status 0 when its input closes (before "open" too), and with
// status 2 and a usage line on its standard error when its arguments are
// wrong. Of its standard error the window keeps the beginning, for the
// dynamic loader's line should FluidSynth not load.

#include <bitset>
#include <chrono>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Why a tune cannot be played, in a few Polish words ("to nie jest
// standardowy plik MIDI", "nie można odczytać pliku: brak uprawnień").
struct TuneError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The bytes of the file at path: only a regular file, opened without blocking
// (a FIFO or a device is refused at once), and at most 4 MiB: a tune is a few
// kilobytes. Throws TuneError.
std::vector<std::uint8_t> readTuneFile(const std::string& path);

// FluidSynth's player reads a file only once it plays, refuses a whole file
// for a single construct it does not take, and says so only in its log; so
// the file is walked here first, against the same rules, and what this
// accepts FluidSynth plays in full. Returns the tune's length in ticks (of
// its last end-of-track event), and gives the programs its program changes
// choose. Throws TuneError.
std::int64_t parseMidiFile(std::span<const std::uint8_t> bytes, std::bitset<128>* programs = nullptr);

// How the player is started. The default is what the program uses; tests name
// their own bank, drivers, or none: then they render the sound.
struct EngineOptions {
    // The General MIDI bank of the package Tarvik depends on (Debian's
    // timgm6mb-soundfont), not whichever bank the system's default-GM
    // points at: the tune sounds and costs the same on every desktop. Named
    // to the player, so both processes look at one file.
    std::string soundBank = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    std::vector<std::string> audioDrivers{"pulseaudio", "alsa"}; // in this order
    // Further FluidSynth settings, set before anything is created.
    std::vector<std::pair<std::string, std::string>> settings;
    std::string program; // empty: tarvik-tune where it is installed

    bool operator==(const EngineOptions&) const = default;
};

// Why the sound bank at path cannot be loaded, in a few Polish words naming
// it ("nie ma banku brzmień „/usr/share/sounds/sf2/x.sf2”"), or an empty
// string when its header looks sound. Only the header is read, so a missing,
// foreign or cut-short bank is told at once, before the window; FluidSynth's
// own load judges the rest.
std::string soundBankProblem(const std::string& path);

// An audio output that has not opened within this time counts as none.
inline constexpr std::chrono::milliseconds kOutputAnswer{2000};
