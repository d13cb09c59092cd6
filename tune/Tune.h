#pragma once

// The background tune: a standard MIDI file played on FluidSynth. This is all
// the rest of the program sees of it; it uses no Qt.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Why a tune cannot be played, in a few Polish words ("to nie jest
// standardowy plik MIDI", "nie można odczytać pliku: brak uprawnień").
class TuneError : public std::runtime_error {
public:
    explicit TuneError(const std::string& reason) : std::runtime_error(reason) {}
};

// A background tune is a few kilobytes; anything larger is refused unread.
inline constexpr std::size_t kLargestTune = 4 * 1024 * 1024;

// The bytes of the file at path: only a regular file, opened without blocking
// (a FIFO or a device is refused at once), and at most kLargestTune bytes.
// Throws TuneError.
std::vector<std::uint8_t> readTuneFile(const std::string& path);

// FluidSynth's player reads a file only once it plays, refuses a whole file
// for a single construct it does not take, and says so only in its log; so
// the file is walked here first, against the same rules, and what this
// accepts FluidSynth plays in full. Throws TuneError.
struct MidiFileInfo {
    int format = 0;
    int trackCount = 0;
    int division = 0;             // ticks per quarter note
    std::int64_t lengthTicks = 0; // tick of the last end-of-track event
};
MidiFileInfo parseMidiFile(std::span<const std::uint8_t> bytes);

// How the engine is built. The default is what the program uses; tests name
// their own bank, drivers, or none: then the caller renders the sound.
struct EngineOptions {
    std::string soundBank; // empty: FluidSynth's default, the system's GM bank
    std::vector<std::string> audioDrivers{"pulseaudio", "alsa"}; // in this order
    // Further FluidSynth string settings, set before anything is created.
    std::vector<std::pair<std::string, std::string>> settings;
    std::string library = "libfluidsynth.so.3";
};

// Whether an audio output is there, judged without FluidSynth in well under a
// millisecond: a PulseAudio server listening on the local socket where the
// driver looks, an ALSA playback device behind "default". A server over the
// network, a list of servers, a named ALSA device or another driver cannot be
// judged here.
enum class OutputGuess { There, None, Unknown };
OutputGuess guessAudioOutput(const EngineOptions& options);

// FluidSynth's gain is 0.2 by default, which leaves a tune near -30 dBFS;
// this brings "muza.mid" on the default bank to peaks near -6 dBFS.
inline constexpr double kFluidGain = 0.9;

// An audio output that has not opened within this time counts as none: a
// sound server that accepts the connection and then hangs would otherwise
// hold the engine for ever.
inline constexpr std::chrono::milliseconds kOutputAnswer{2000};

// One tune on FluidSynth. A worker thread of the engine's own owns every
// FluidSynth object and does what it is asked in order; nothing here waits
// for it, so a hung sound server never holds the caller. Loading FluidSynth
// and the bank keeps a core busy for some 80 ms, so the worker is started
// apart (start()), once the program's window is up. All calls are made on the
// thread that created the engine.
class FluidEngine {
public:
    // problem is called on the worker's thread, at most once and never once
    // the engine is being destroyed, with what the engine finds after the
    // open: no FluidSynth, a bank it cannot use, an output that will not open,
    // a sound server that does not answer. The engine plays nothing then.
    FluidEngine(EngineOptions options, std::function<void(const std::string&)> problem);
    ~FluidEngine();
    FluidEngine(const FluidEngine&) = delete;
    FluidEngine& operator=(const FluidEngine&) = delete;

    // Why the engine will not play, told at once and without FluidSynth: the
    // bank missing or its header wrong, or no audio output there. Empty:
    // nothing known to be in the way.
    std::string problemAtOpen() const;

    // Hands a checked MIDI file (parseMidiFile) to the engine, before start().
    void load(std::vector<std::uint8_t> midi, std::int64_t lengthTicks);
    void start(); // later calls do nothing

    // Plays from the position (from the end: nothing); an output closed since
    // (idle for two seconds, or its server gone) is opened again.
    void play();
    // Silent at once, no release and no echo; keeps the position.
    void stop();
    void rewind();
    // In ticks of the tune; only their equality means anything. FluidSynth's
    // player reports the same after a stop and after the end, so they are
    // kept here.
    std::int64_t position();
    std::int64_t length() const { return m_length; }

    // The tests' one way in, for an engine without audio drivers: waits until
    // the worker has done all that was asked (the bank loaded, the play
    // started), then renders the next frames as an output's thread does.
    void render(int frames, float* left, float* right);

    struct Shared;

private:
    void ask(int command);

    std::shared_ptr<Shared> m_shared;
    std::int64_t m_length = 0;
    std::int64_t m_position = 0;
    bool m_playing = false;
    unsigned m_asked = 0; // commands asked of the worker
    std::thread m_worker;
};
