#pragma once

// The player program's tune on its synthesiser and its audio output;
// tune/Tune.h says how the program is started and what it answers.

#include "tune/PulseOutput.h"

#include <fluidsynth.h>

#include <atomic>
#include <bitset>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/eventfd.h>

// What keeps the player from playing, in a few Polish words: the text of its
// "problem" line.
struct Problem : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One line of the player's answers.
void say(const std::string& line);

template <auto Delete>
struct Deleter {
    void operator()(auto* handle) const { Delete(handle); }
};
template <class T, auto Delete>
using Owned = std::unique_ptr<T, Deleter<Delete>>;

struct LogWatch;

// The members go in the order FluidSynth wants them gone: the output, the
// MIDI player, the synthesiser, the settings; the log is watched until the
// last of them has gone.
class Player {
public:
    // Everything up to its audio output open, "output" said; throws Problem.
    Player(const std::string& file, const std::string& bank, const std::string& drivers,
           const std::vector<std::string>& assignments);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Once the first line comes (the tune is in the file then): the tune and
    // its bank ready to sound, "ready" said; false when the input closes
    // first. Throws Problem.
    bool open();
    void run(); // the commands, until the input closes

private:
    static int renderBlock(void* data, int frames, int nfx, float* fx[], int nout, float* out[]);
    void loadBank(const std::string& bank, std::bitset<128> programs);
    void openFirstOutput();
    bool openOutput(const std::string& driver);
    bool outputOpen() const { return m_pulse || m_driverOutput; }
    void closeOutput() { m_pulse.reset(), m_driverOutput.reset(); }
    void stop(bool silence);
    void seeToTheEnd();
    void perform(const std::string& command);

    std::unique_ptr<LogWatch> m_log;
    std::string m_file, m_bank;
    std::string m_input; // read and not yet taken
    std::vector<std::string> m_drivers; // none: the tune is rendered when asked
    std::string m_driver;               // the one that opened at the start
    // Told by the outputs' threads of the tune's end and of a lost output.
    int m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::int64_t m_length = 0;
    int m_tailFrames = 0; // of the reverb, after a stop
    bool m_running = false; // as the commands left it
    // Shared with the thread that renders, which starts and stops the MIDI
    // player as they ask, between two blocks: no event of the tune follows a
    // stop, and what a stop leaves to render is rendered with the tune at
    // rest.
    std::atomic<bool> m_built{false}; // the synthesiser and the MIDI player, for the renderer
    std::atomic<bool> m_wanted{false}, m_endReleased{true};
    std::atomic<unsigned> m_stops{0}, m_rewinds{0};
    std::atomic<int> m_tick{0};
    unsigned m_stopsSeen = 0, m_rewindsSeen = 0; // the renderer's own
    bool m_playing = false;                       // the renderer's own

    Owned<fluid_settings_t, delete_fluid_settings> m_settings{new_fluid_settings()};
    Owned<fluid_synth_t, delete_fluid_synth> m_synth;
    Owned<fluid_player_t, delete_fluid_player> m_player;
    Owned<fluid_audio_driver_t, delete_fluid_audio_driver> m_driverOutput; // any but PulseAudio
    std::unique_ptr<PulseOutput> m_pulse;
};
