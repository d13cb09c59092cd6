// tarvik-tune: plays one MIDI file on FluidSynth for Tarvik. tune/Tune.h
// says how it is started and what it is told and answers.

#include "tune/Tune.h"

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// An error from an output's thread that no rendering has followed for this
// long: the thread has ended (the sound server has gone away). Its periods
// are about 0.1 s; an error it recovers from is followed by the next period.
constexpr auto kOutputGone = std::chrono::milliseconds(200);
// Rendering silence still costs the audio thread some CPU: an output that
// has sounded nothing for this long is closed, and the next play opens it.
constexpr auto kIdleOutput = std::chrono::seconds(2);
// FluidSynth's gain is 0.2 by default, which leaves a tune near -30 dBFS;
// this brings "muza.mid" on the default bank to peaks near -6 dBFS.
constexpr double kFluidGain = 0.9;

const std::string kNoSynth = "nie można uruchomić syntezatora FluidSynth";

fluid_settings_t* g_settings = nullptr;
fluid_synth_t* g_synth = nullptr;
fluid_player_t* g_player = nullptr;
fluid_audio_driver_t* g_output = nullptr;
std::vector<std::string> g_drivers; // none: the tune is rendered when asked
std::int64_t g_length = 0;
bool g_running = false;
bool g_samplesOutside = false; // told while the bank loads
// Shared with the thread that renders. A stop closes the gate and counts
// itself; the renderer then silences the synthesiser before its next block,
// after the last event that the player sent through the open gate.
std::atomic<bool> g_gateOpen{false};
std::atomic<unsigned> g_stops{0};
std::atomic<bool> g_endReleased{true};
std::atomic<int> g_tick{0};
std::atomic<Clock::rep> g_errorAt{0}; // 0: no error since the last block

void say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

[[noreturn]] void fail(const std::string& problem)
{
    say("problem " + problem);
    _exit(0);
}

// FluidSynth's audio drivers end their thread when writing fails and say so
// only in the log: an error that no rendering follows means the output is
// gone. Likewise the bank's load takes a bank whose sample headers point past
// its sample data, plays nothing of those samples, and says so only in a
// warning.
void fluidLog(int level, const char* message, void*)
{
    Clock::rep none = 0;
    if (level <= FLUID_ERR)
        g_errorAt.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
    if (level == FLUID_WARN && std::strstr(message, "invalid start/end file positions"))
        g_samplesOutside = true;
}

int renderBlock(void*, int frames, int nfx, float* fx[], int nout, float* out[])
{
    static unsigned stopsSeen = 0;
    static bool reverbOff = false;
    // fluid_synth_process adds to what the buffers hold.
    for (int i = 0; i < nout; ++i)
        std::fill_n(out[i], frames, 0.0f);
    for (int i = 0; i < nfx; ++i)
        std::fill_n(fx[i], frames, 0.0f);
    // A stop silences at once: no release, no reverb left ringing.
    if (const unsigned stops = g_stops.load(); stops != stopsSeen) {
        stopsSeen = stops;
        fluid_synth_all_sounds_off(g_synth, -1);
        fluid_synth_reverb_on(g_synth, -1, 0);
        reverbOff = true;
    }
    if (reverbOff && g_gateOpen.load()) {
        fluid_synth_reverb_on(g_synth, -1, 1);
        reverbOff = false;
    }
    // A driver without buffers for the effects gets the reverb mixed in.
    const int result = nfx > 0 ? fluid_synth_process(g_synth, frames, nfx, fx, nout, out)
                               : fluid_synth_process(g_synth, frames, nout, out, nout, out);
    // At the end of a file FluidSynth's player releases nothing, and it goes
    // on playing while anything sounds: a note whose note-off the file lacks
    // would sound for ever. So the end releases every note, held by a pedal
    // or not, as the last events are sent.
    if (!g_endReleased.load() && g_tick.load() >= g_length) {
        g_endReleased.store(true);
        for (int channel = 0; channel < fluid_synth_count_midi_channels(g_synth); ++channel) {
            fluid_synth_cc(g_synth, channel, 64, 0); // sustain
            fluid_synth_cc(g_synth, channel, 66, 0); // sostenuto
        }
        fluid_synth_all_notes_off(g_synth, -1);
    }
    g_errorAt.store(0);
    return result;
}

// The first of the drivers that opens. Each is announced before it is tried
// at the start, as the one that holds the player should its server never
// answer.
bool openOutput(bool announce)
{
    std::vector<std::string> tried;
    for (const std::string& name : g_drivers) {
        tried.push_back(name);
        if (fluid_settings_setstr(g_settings, "audio.driver", name.c_str()) != FLUID_OK)
            continue; // not built into this FluidSynth
        if (announce)
            say("wait serwer dźwięku nie odpowiedział w ciągu " + std::to_string(kOutputAnswer.count() / 1000)
                + " sekund (próbowano " + driverNames(tried) + ")");
        g_errorAt.store(0);
        if ((g_output = new_fluid_audio_driver2(g_settings, renderBlock, nullptr)))
            return true;
    }
    return false;
}

void closeOutput()
{
    delete_fluid_audio_driver(std::exchange(g_output, nullptr)); // null: does nothing
}

bool outputGone()
{
    const Clock::rep at = g_errorAt.load();
    return at != 0 && Clock::now() - Clock::time_point(Clock::duration(at)) > kOutputGone;
}

// Everything up to the tune ready to sound; fails with why it cannot be.
void build(const char* file, const std::string& bank, const std::vector<std::string>& settings)
{
    std::vector<std::uint8_t> midi;
    try {
        midi = readTuneFile(file);
        g_length = parseMidiFile(midi);
    } catch (const TuneError& e) {
        fail(e.what());
    }
    if (!(g_settings = new_fluid_settings()))
        fail(kNoSynth);
    const std::pair<const char*, int> numbers[] = {
        // Only the presets the tune asks for are read from the bank, so a
        // large bank that a user installed does not slow the start.
        {"synth.dynamic-sample-loading", 1},
        // A few voices sound at once in a background tune; fewer voices and
        // no chorus make the synthesiser quicker to build and lighter to run.
        {"synth.polyphony", 64},
        {"synth.chorus.active", 0},
        // Large periods keep the audio thread's wake-ups (and its CPU) low;
        // two of them keep what is still queued after a stop short (0.1 s).
        {"audio.period-size", 4096},
        {"audio.periods", 2},
    };
    for (const auto& [name, value] : numbers)
        fluid_settings_setint(g_settings, name, value);
    fluid_settings_setnum(g_settings, "synth.gain", kFluidGain);
    for (const std::string& setting : settings) {
        const std::size_t is = setting.find('=');
        fluid_settings_setstr(g_settings, setting.substr(0, is).c_str(), setting.substr(is + 1).c_str());
    }
    g_synth = new_fluid_synth(g_settings);
    if (!g_synth || !(g_player = new_fluid_player(g_synth)))
        fail(kNoSynth);
    fluid_player_set_playback_callback(
        g_player, [](void*, fluid_midi_event_t* event) {
            return g_gateOpen.load() ? fluid_synth_handle_midi_event(g_synth, event) : FLUID_OK;
        }, nullptr);
    fluid_player_set_tick_callback(g_player, [](void*, int tick) { return g_tick.store(tick), FLUID_OK; }, nullptr);
    if (fluid_player_add_mem(g_player, midi.data(), midi.size()) != FLUID_OK)
        fail("odtwarzacz MIDI biblioteki FluidSynth odrzucił melodię");
    // The bank loads on a thread of lower priority, which the output's thread
    // does not inherit: nothing waits for it but the tune's first note, and
    // it gives way to the window and its user.
    bool loaded = false;
    std::thread([&] {
        setpriority(PRIO_PROCESS, 0, 10); // on Linux, of this thread alone
        loaded = fluid_synth_sfload(g_synth, bank.c_str(), 1) != FLUID_FAILED;
    }).join();
    if (!loaded)
        fail("FluidSynth nie może wczytać banku brzmień \u201E" + bank + "\u201D");
    if (g_samplesOutside)
        fail("bank brzmień \u201E" + bank + "\u201D jest uszkodzony: jego próbki wskazują poza dane próbek");
    if (!g_drivers.empty() && !openOutput(true))
        fail("nie można otworzyć wyjścia dźwięku (próbowano " + driverNames(g_drivers) + ")");
    say("ready");
}

// Nothing more is let through; a stop also silences what sounds.
void stopPlayer(bool silence)
{
    g_gateOpen.store(false);
    if (silence)
        g_stops.fetch_add(1);
    fluid_player_stop(g_player);
    g_running = false;
}

// What still sounds after the end dies away by itself, while FluidSynth's
// player stays busy.
void seeToTheEnd()
{
    if (g_running && g_tick.load() >= g_length) {
        stopPlayer(false);
        say("end " + std::to_string(g_tick.load()));
    }
}

void perform(const std::string& command)
{
    if (command == "play" && !g_running) {
        if (g_output && outputGone())
            closeOutput();
        // A play whose output does not open again comes to nothing.
        if (g_drivers.empty() || g_output || openOutput(false)) {
            g_endReleased.store(false);
            g_gateOpen.store(true);
            g_running = fluid_player_play(g_player) == FLUID_OK;
            g_gateOpen.store(g_running);
        }
    } else if (command == "stop" || command == "rewind") {
        stopPlayer(true);
        if (command == "rewind" && fluid_player_seek(g_player, 0) == FLUID_OK)
            g_tick.store(0);
    } else if (command.rfind("render ", 0) == 0 && g_drivers.empty()) {
        const int n = std::clamp(std::atoi(command.c_str() + 7), 0, 1 << 20);
        std::vector<float> frames(2 * static_cast<std::size_t>(n));
        float* out[] = {frames.data(), frames.data() + n};
        renderBlock(nullptr, n, 0, nullptr, 2, out);
        char* name = nullptr;
        fluid_settings_dupstr(g_settings, "audio.file.name", &name);
        if (std::FILE* file = name ? std::fopen(name, "wb") : nullptr) {
            std::fwrite(frames.data(), sizeof(float), frames.size(), file);
            std::fclose(file);
        }
        fluid_free(name);
    }
    seeToTheEnd();
    say("done " + std::to_string(g_tick.load()) + (g_running ? " 1" : " 0"));
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4)
        return 2;
    for (int level = 0; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function(level, fluidLog, nullptr);
    std::istringstream drivers(argv[3]);
    for (std::string driver; std::getline(drivers, driver, ',');)
        g_drivers.push_back(driver);
    build(argv[1], argv[2], std::vector<std::string>(argv + 4, argv + argc));

    std::string input;
    Clock::time_point lastSound = Clock::now();
    for (char buffer[512];;) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (poll(&in, 1, g_output ? 100 : -1) > 0) {
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                break;
            input.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1))
                perform(input.substr(0, end));
        }
        seeToTheEnd();
        if (g_output && (g_running || fluid_synth_get_active_voice_count(g_synth) > 0))
            lastSound = Clock::now();
        if (g_output && (outputGone() || Clock::now() - lastSound > kIdleOutput))
            closeOutput();
    }
    closeOutput();
    _exit(0);
}
