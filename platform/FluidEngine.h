#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// How the engine is built. The default is what the program uses; tests give
// their own bank, drivers or no audio output at all.
struct EngineOptions {
    // Empty: FluidSynth's synth.default-soundfont, the system's General MIDI bank.
    std::string soundBank;
    // Tried in this order. Empty: no audio output; whoever holds the engine
    // renders the sound itself (FluidEngine::render).
    std::vector<std::string> audioDrivers{"pulseaudio", "alsa"};
    // Further FluidSynth string settings, set before anything is created.
    std::vector<std::pair<std::string, std::string>> settings;
    // The shared object FluidSynth is loaded from.
    std::string library = "libfluidsynth.so.3";
};

// FluidSynth's gain is 0.2 by default, which leaves a tune around -30 dBFS;
// this brings "muza.mid" on the default bank to peaks near -6 dBFS.
inline constexpr double kFluidGain = 0.9;

// An audio output that has not opened within this time counts as none: a
// sound server that accepts the connection and then hangs would otherwise
// keep the tune's engine waiting for it for ever.
inline constexpr std::chrono::milliseconds kOutputAnswer{2000};

// One tune on FluidSynth: its settings, synthesiser, MIDI player and audio
// output.
//
// Nothing is built until start(); then a thread of the engine's own, the
// worker, loads FluidSynth and builds, using nothing but the C APIs of
// FluidSynth and the system. Loading FluidSynth, its synthesiser and its
// sound bank keeps a core busy for some 80 ms, which would slow the window
// being built beside it, so the program starts the engine once its window is
// up; problemAtOpen() tells beforehand, without FluidSynth, whatever it can
// cheaply and for certain. What the build finds later is its late problem
// (lateProblem()), told through eventFd().
//
// Everything that may wait on the sound server (opening, closing and
// reopening the audio output) is done by the worker, never by the thread
// that holds the engine; an output that does not open within kOutputAnswer
// is given up. Destroying the engine tells the worker to stop and waits for
// it only briefly: a worker caught by a hung server is left to finish by
// itself, or with the process, holding all that its threads still use.
//
// The build comes in two steps:
//  - ready: the synthesiser, the player and the audio output exist, or it is
//    known why they cannot;
//  - loaded: the bank is loaded. Until then the audio output renders silence
//    and the player's clock stands still, so a tune played before that starts
//    once the bank is in, from its beginning.
// The tune can be loaded and played before the engine is ready; what was
// asked is done when it is.
//
// FluidSynth's player reports the same status after a stop and after the
// end, and may jump elsewhere when played after its end, so the position, the
// length and the end are kept here. Everything but the worker and the audio
// callback runs on the thread that created the engine.
class FluidEngine {
public:
    explicit FluidEngine(EngineOptions options);
    ~FluidEngine();

    FluidEngine(const FluidEngine&) = delete;
    FluidEngine& operator=(const FluidEngine&) = delete;

    // Starts building; later calls do nothing.
    void start();

    // Why the engine will not play, told before it is built where that can be
    // done cheaply: a sound bank that is missing or whose header is wrong, and
    // whether an audio output is there to take the sound. Where that cannot
    // be told, the engine is started and its answer awaited for a bounded
    // time (what it finds after that is its late problem). Empty: nothing is
    // known to be in the way.
    std::string problemAtOpen();

    // Readable (an eventfd) whenever the build has moved on: once ready, once
    // loaded or failed. Read it to clear it.
    int eventFd() const;
    // Why the engine cannot play, as found by its build after the open: no
    // FluidSynth, no audio output, a bank FluidSynth cannot use. Empty while
    // none is known.
    std::string lateProblem() const;

    // For tests: start the engine if need be and wait until it is ready
    // (returns its problem, or an empty string), or until the bank is loaded
    // (false if it could not be).
    std::string waitUntilReady();
    bool waitUntilLoaded();

    // Hands a checked MIDI file to the player.
    bool load(std::span<const std::uint8_t> midi, std::int64_t lengthTicks);

    // Starts playing from the position and returns at once; an audio output
    // closed since is opened again by the worker. False when the player
    // refuses or the engine cannot play.
    bool play();
    // Silent at once, no release and no echo; keeps the position.
    void stop();
    bool seekToStart();
    // In ticks of the tune; only their equality means anything.
    std::int64_t position();
    std::int64_t length() const { return m_length; }

    // Rendering silence still costs the audio thread some CPU, so once
    // nothing has sounded for two seconds the output is closed, and a play
    // opens it again. An output whose audio thread has ended (the sound
    // server went away) is closed too, and a play whose output could not be
    // opened again stops. Call about twice a second while it returns true.
    bool watchOutput();

    // Renders the next frames as the audio output's thread does, for an
    // engine built without one.
    void render(int frames, float* left, float* right);

    // What the engine's threads share; it lives as long as any of them.
    struct Shared;

private:
    enum class Stage { Building, Failed, Built };
    Stage stage();
    void noticeEnd();
    bool outputFailed() const;
    // Asks the worker to close the audio output, then to open one.
    void askOutput(bool close, bool open);

    std::shared_ptr<Shared> m_shared;

    std::int64_t m_length = 0;
    std::int64_t m_position = 0;
    bool m_playing = false;
    int m_quietChecks = 0;

    std::thread m_worker;
};
