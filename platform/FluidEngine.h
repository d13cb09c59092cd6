#pragma once

#include <fluidsynth/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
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
};

// FluidSynth's gain is 0.2 by default, which leaves a tune around -30 dBFS;
// this brings "muza.mid" on the default bank to peaks near -6 dBFS.
inline constexpr double kFluidGain = 0.9;

// One tune on FluidSynth: its settings, synthesiser, MIDI player and audio
// output, destroyed in the reverse order (driver, player, synth, settings).
//
// Nothing is built until start(); then a thread of the engine's own loads
// FluidSynth and builds, using nothing but the C APIs of FluidSynth and the
// system. Loading FluidSynth, its synthesiser and its sound bank keeps a core
// busy for some 80 ms, which would slow the window being built beside it, so
// the program starts the engine once its window is up; problemAtOpen() tells
// beforehand, without FluidSynth, whatever it can. The build comes in two
// steps:
//  - ready: the synthesiser, the player and the audio output exist, or it is
//    known why they cannot (waitUntilReady());
//  - loaded: the bank is loaded. Until then the audio output renders silence
//    and the player's clock stands still, so a tune played before that starts
//    once the bank is in, from its beginning.
// The tune can be loaded and played before the engine is ready; what was
// asked is done when it is.
//
// FluidSynth's player reports the same status after a stop and after the
// end, and may jump elsewhere when played after its end, so the position, the
// length and the end are kept here. Everything but the build and the audio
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
    // done cheaply: a sound bank that is missing or damaged, and whether an
    // audio output is there to take the sound. Where it cannot be told, the
    // engine is started and its answer awaited. Empty: nothing is known to be
    // in the way.
    std::string problemAtOpen();
    // Starts the engine if need be and waits until it is ready; returns why
    // it cannot play ("no audio output could be opened; tried PulseAudio and
    // ALSA"), or an empty string.
    std::string waitUntilReady();
    // Starts the engine if need be and waits until the bank is loaded; false
    // if it could not be.
    bool waitUntilLoaded();

    // Hands a checked MIDI file to the player.
    bool load(std::span<const std::uint8_t> midi, std::int64_t lengthTicks);

    // Starts playing from the position and returns at once. False when the
    // audio output cannot be opened (again) or the player refuses.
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
    // server went away) is closed too. Call about twice a second while it
    // returns true.
    bool watchOutput();

    // Renders the next frames as the audio output's thread does, for an
    // engine built without one.
    void render(int frames, float* left, float* right);

    struct SettingsDeleter {
        void operator()(fluid_settings_t* p) const;
    };
    struct SynthDeleter {
        void operator()(fluid_synth_t* p) const;
    };
    struct PlayerDeleter {
        void operator()(fluid_player_t* p) const;
    };
    struct DriverDeleter {
        void operator()(fluid_audio_driver_t* p) const;
    };

    // Every event the MIDI player sends to the synth passes through here, on
    // the audio thread. Once a stop has closed the gate (waiting for an event
    // under way) and silenced the synth, no note the player was about to send
    // can sound.
    struct Gate {
        std::mutex mutex;
        bool open = false;
        fluid_synth_t* synth = nullptr;
        std::atomic<int> tick{0}; // the player's position, from the audio thread
    };

private:
    // What the engine's state allows a call of the owning thread to do.
    enum class Stage { Building, Failed, Built };
    Stage stage();

    void build();
    std::string buildUntilReady(std::string& bank);
    void publishReady(std::string problem);
    void startPlaying();
    bool openAudioOutput();
    bool outputFailed() const;
    bool stillLoading();
    void noticeEnd();
    int renderBlock(int frames, int nfx, float* fx[], int nout, float* out[]);
    static int audioCallback(void* data, int len, int nfx, float* fx[], int nout, float* out[]);
    static void fluidLog(int level, const char* message, void* data);

    const EngineOptions m_options;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    std::string m_checkedBank; // looked at by problemAtOpen
    bool m_ready = false;
    bool m_loadDone = false;
    std::string m_problem;
    // Asked before the engine was ready; done when it is.
    std::vector<std::uint8_t> m_pendingTune;
    bool m_pendingPlay = false;

    Gate m_gate;
    std::atomic<bool> m_loaded{false};
    std::atomic<bool> m_endReleased{true};
    std::atomic<std::int64_t> m_endTick{0}; // the length, for the audio thread
    std::atomic<std::int64_t> m_outputErrorAt{0}; // steady clock, ns; 0: none since the last rendering

    // Declared so that they are destroyed driver first, then player, synth
    // and settings.
    std::unique_ptr<fluid_settings_t, SettingsDeleter> m_settings;
    std::unique_ptr<fluid_synth_t, SynthDeleter> m_synth;
    std::unique_ptr<fluid_player_t, PlayerDeleter> m_player;
    std::unique_ptr<fluid_audio_driver_t, DriverDeleter> m_driver;

    std::int64_t m_length = 0;
    std::int64_t m_position = 0;
    bool m_playing = false;
    bool m_reverbOff = false;
    int m_quietChecks = 0;

    std::thread m_builder; // last: started once everything above exists
};
