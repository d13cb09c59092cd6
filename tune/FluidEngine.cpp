#include "tune/DefaultBank.h"
#include "tune/Files.h"
#include "tune/FluidSynthLibrary.h"
#include "tune/Tune.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

enum Command { Play, Stop, Rewind };

using Clock = std::chrono::steady_clock;

std::int64_t now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// An error from an output's thread that no rendering has followed for this
// long: the thread has ended. (Its periods are about 0.1 s; an error it
// recovers from is followed by the next period.)
constexpr std::int64_t kOutputGone = 200'000'000;
// Rendering silence still costs the audio thread some CPU: an output that
// has sounded nothing for this long is closed, and the next play opens it.
constexpr auto kIdleOutput = std::chrono::seconds(2);
// How long destroying the engine waits for its worker: enough for one that is
// done, not for an output's last write, which the worker sees to by itself
// or the end of the process cuts short.
constexpr auto kCloseWait = std::chrono::milliseconds(50);

const std::string kNoSynth = "nie można uruchomić syntezatora FluidSynth";

std::string driverList(const std::vector<std::string>& drivers)
{
    std::string list;
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        const std::string& d = drivers[i];
        list += i == 0 ? "" : i + 1 == drivers.size() ? " i " : ", ";
        list += d == "pulseaudio" ? "PulseAudio" : d == "alsa" ? "ALSA" : d;
    }
    return list;
}

std::string noOutput(const std::vector<std::string>& drivers)
{
    return "nie można otworzyć wyjścia dźwięku (próbowano " + driverList(drivers) + ")";
}

std::string bankAtOpen(const EngineOptions& options)
{
    return options.soundBank.empty() ? kDefaultBank : options.soundBank;
}

void discardAlsaError(const char*, int, const char*, int, const char*, ...) {}
void discardGlibLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

} // namespace

// One audio output, while it opens and once it is open. Its callback renders
// the synthesiser only once the worker has taken it: one that opens after it
// was given up renders silence until the thread that opened it closes it.
struct Output {
    FluidEngine::Shared* shared = nullptr;
    fluid_audio_driver_t* driver = nullptr;
    bool opened = false;    // under the engine's mutex, as is
    bool abandoned = false; // this
    std::atomic<bool> live{false};
};

struct FluidEngine::Shared {
    Shared(EngineOptions o, std::function<void(const std::string&)> p) : options(std::move(o)), tellProblem(std::move(p)) {}
    ~Shared()
    {
        // Every output is closed by now; the rest goes in FluidSynth's order.
        if (fs) {
            fs->delete_fluid_player(player);
            fs->delete_fluid_synth(synth);
            fs->delete_fluid_settings(settings);
        }
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    const EngineOptions options;
    std::vector<std::uint8_t> tune; // handed over before the worker starts

    // The worker's; a thread that renders uses them once they are built.
    const FluidSynthLibrary* fs = nullptr;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;

    std::mutex mutex; // for what follows, up to the atomics
    std::condition_variable changed;
    const std::function<void(const std::string&)> tellProblem;
    std::deque<Command> queue;
    bool built = false;  // ready to sound, the bank loaded
    bool failed = false; // the engine plays nothing
    bool quit = false;
    bool workerDone = false;

    // Also read by the owner and the audio callback, which take no lock.
    std::atomic<unsigned> done{0};  // commands done
    std::atomic<bool> running{false}; // the player plays
    std::atomic<bool> loaded{false};
    // A stop closes the gate and counts itself; whichever thread renders then
    // silences the synthesiser before its next block, after the last event
    // that the player sent through the open gate.
    std::atomic<bool> gateOpen{false};
    std::atomic<unsigned> stops{0};
    std::atomic<bool> endReleased{true};
    std::atomic<std::int64_t> endTick{0};       // the length
    std::atomic<int> tick{0};                   // the player's position
    std::atomic<std::int64_t> outputErrorAt{0}; // ns; 0: none since the last block

    // Of whichever thread renders.
    unsigned stopsSeen = 0;
    bool reverbOff = false;
};

namespace {

using Shared = FluidEngine::Shared;

// The engine whose audio output runs on this thread, if it is one.
thread_local Shared* t_outputOf = nullptr;
// Set on the thread that loads a bank, while it loads it.
thread_local bool* t_samplesOutside = nullptr;

// FluidSynth's audio drivers end their thread when writing fails (the sound
// server has gone away) and say so only in the log, from that thread: an
// error it logs and then renders no more after means the output is gone. The
// bank's load, likewise, takes a bank whose sample headers point past its
// sample data, plays nothing of those samples, and says so only in a warning.
void fluidLog(int level, const char* message, void*)
{
    if (level <= FLUID_ERR && t_outputOf) {
        std::int64_t none = 0;
        t_outputOf->outputErrorAt.compare_exchange_strong(none, now(), std::memory_order_relaxed);
    }
    if (level == FLUID_WARN && t_samplesOutside && std::strstr(message, "invalid start/end file positions"))
        *t_samplesOutside = true;
}

// Failures are told in the player's box, never on the terminal: FluidSynth
// logs through its own log, ALSA prints its errors itself, and libinstpatch
// (FluidSynth's loader of DLS banks) through GLib's.
void silenceLibraries(const FluidSynthLibrary& fs)
{
    static std::once_flag once;
    std::call_once(once, [&fs] {
        for (int level = 0; level < LAST_LOG_LEVEL; ++level)
            fs.fluid_set_log_function(level, fluidLog, nullptr);
        if (fs.snd_lib_error_set_handler)
            fs.snd_lib_error_set_handler(discardAlsaError);
        g_log_set_default_handler(discardGlibLog, nullptr);
    });
}

int passEvent(void* data, fluid_midi_event_t* event)
{
    auto* s = static_cast<Shared*>(data);
    return s->gateOpen.load(std::memory_order_acquire) ? s->fs->fluid_synth_handle_midi_event(s->synth, event)
                                                       : FLUID_OK;
}

int noteTick(void* data, int tick)
{
    static_cast<Shared*>(data)->tick.store(tick, std::memory_order_relaxed);
    return FLUID_OK;
}

// Renders the next block of the engine, or silence without one.
int renderBlock(Shared* engine, int frames, int nfx, float* fx[], int nout, float* out[])
{
    // fluid_synth_process adds to what the buffers hold.
    for (int i = 0; i < nout; ++i)
        std::fill_n(out[i], frames, 0.0f);
    for (int i = 0; i < nfx; ++i)
        std::fill_n(fx[i], frames, 0.0f);
    if (!engine || !engine->loaded.load(std::memory_order_acquire))
        return FLUID_OK; // the tune's clock waits for the bank
    Shared& s = *engine;
    const FluidSynthLibrary& fs = *s.fs;
    // A stop silences at once: no release, no reverb left ringing.
    if (const unsigned stops = s.stops.load(std::memory_order_acquire); stops != s.stopsSeen) {
        s.stopsSeen = stops;
        fs.fluid_synth_all_sounds_off(s.synth, -1);
        if (!s.gateOpen.load(std::memory_order_acquire)) {
            fs.fluid_synth_reverb_on(s.synth, -1, 0);
            s.reverbOff = true;
        }
    }
    if (s.reverbOff && s.gateOpen.load(std::memory_order_acquire)) {
        fs.fluid_synth_reverb_on(s.synth, -1, 1);
        s.reverbOff = false;
    }
    // A driver without buffers for the effects gets the reverb mixed in.
    const int result = nfx > 0 ? fs.fluid_synth_process(s.synth, frames, nfx, fx, nout, out)
                               : fs.fluid_synth_process(s.synth, frames, nout, out, nout, out);
    // At the end of a file FluidSynth's player releases nothing, and it goes
    // on playing while anything sounds: a note whose note-off the file lacks
    // would sound for ever. So the end releases every note, held by a pedal
    // or not, as the last events are sent.
    if (!s.endReleased.load(std::memory_order_relaxed)
        && s.tick.load(std::memory_order_relaxed) >= s.endTick.load(std::memory_order_relaxed)) {
        s.endReleased.store(true, std::memory_order_relaxed);
        for (int channel = 0; channel < fs.fluid_synth_count_midi_channels(s.synth); ++channel) {
            fs.fluid_synth_cc(s.synth, channel, 64, 0); // sustain
            fs.fluid_synth_cc(s.synth, channel, 66, 0); // sostenuto
        }
        fs.fluid_synth_all_notes_off(s.synth, -1);
    }
    s.outputErrorAt.store(0, std::memory_order_relaxed);
    return result;
}

int audioCallback(void* data, int len, int nfx, float* fx[], int nout, float* out[])
{
    auto* output = static_cast<Output*>(data);
    if (output->live.load(std::memory_order_acquire))
        t_outputOf = output->shared;
    return renderBlock(t_outputOf, len, nfx, fx, nout, out);
}

bool quitting(Shared& s)
{
    std::lock_guard lock(s.mutex);
    return s.quit;
}

// Opens the first of the audio drivers that answers, each on a thread of its
// own waited for no longer than kOutputAnswer: FluidSynth's PulseAudio driver
// connects in the calling thread, and a server that accepts the connection
// and then hangs keeps it there. Such a thread is given up; should its driver
// ever open, the thread closes it again itself.
std::shared_ptr<Output> openOutput(const std::shared_ptr<Shared>& s, bool& timedOut)
{
    for (const std::string& name : s->options.audioDrivers) {
        if (quitting(*s) || s->fs->fluid_settings_setstr(s->settings, "audio.driver", name.c_str()) != FLUID_OK)
            continue; // not built into this FluidSynth
        s->outputErrorAt.store(0, std::memory_order_relaxed);
        auto output = std::make_shared<Output>();
        output->shared = s.get();
        std::thread([s, output] {
            fluid_audio_driver_t* driver = s->fs->new_fluid_audio_driver2(s->settings, audioCallback, output.get());
            std::unique_lock lock(s->mutex);
            output->driver = driver;
            output->opened = true;
            s->changed.notify_all();
            if (output->abandoned) {
                lock.unlock();
                s->fs->delete_fluid_audio_driver(driver);
            }
        }).detach();
        std::unique_lock lock(s->mutex);
        if (!s->changed.wait_for(lock, kOutputAnswer, [&] { return output->opened; })) {
            output->abandoned = true;
            timedOut = true;
        } else if (output->driver) {
            output->live.store(true, std::memory_order_release);
            return output;
        }
    }
    return nullptr;
}

void closeOutput(Shared& s, std::shared_ptr<Output>& output)
{
    if (output)
        s.fs->delete_fluid_audio_driver(output->driver);
    output.reset();
}

bool outputGone(const Shared& s)
{
    const std::int64_t errorAt = s.outputErrorAt.load(std::memory_order_relaxed);
    return errorAt != 0 && now() - errorAt > kOutputGone;
}

// Loads the bank on a thread of lower priority, which the output threads
// that the worker opens later do not inherit: nothing waits for the bank but
// the tune's first note, and it gives way to the window and its user.
std::string loadBank(Shared& s, const std::string& bank)
{
    bool loaded = false;
    bool samplesOutside = false;
    std::thread([&] {
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
        t_samplesOutside = &samplesOutside;
        loaded = s.fs->fluid_synth_sfload(s.synth, bank.c_str(), 1) != FLUID_FAILED;
    }).join();
    if (!loaded)
        return "FluidSynth nie może wczytać banku brzmień \u201E" + bank + "\u201D";
    if (samplesOutside)
        return "bank brzmień \u201E" + bank + "\u201D jest uszkodzony: jego próbki wskazują poza dane próbek";
    s.loaded.store(true, std::memory_order_release);
    return {};
}

// Everything up to the tune ready to sound; returns why it cannot be, or an
// empty string.
std::string build(const std::shared_ptr<Shared>& s, std::shared_ptr<Output>& output)
{
    std::string why;
    const FluidSynthLibrary* fs = s->fs = loadFluidSynth(s->options.library, why);
    if (!fs)
        return "nie można załadować biblioteki FluidSynth: " + why;
    silenceLibraries(*fs);
    fluid_settings_t* settings = s->settings = fs->new_fluid_settings();
    if (!settings)
        return kNoSynth;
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
        fs->fluid_settings_setint(settings, name, value);
    fs->fluid_settings_setnum(settings, "synth.gain", kFluidGain);
    // Left to itself, the PulseAudio output sets the stream's role in the
    // environment from the thread that opens it, while other threads may be
    // reading the environment; the application object sets it beforehand.
    fs->fluid_settings_setstr(settings, "audio.pulseaudio.media-role", "");
    for (const auto& [name, value] : s->options.settings)
        fs->fluid_settings_setstr(settings, name.c_str(), value.c_str());

    std::string bank = s->options.soundBank;
    if (bank.empty()) {
        char* configured = nullptr;
        if (fs->fluid_settings_dupstr(settings, "synth.default-soundfont", &configured) == FLUID_OK && configured)
            bank = configured;
        fs->fluid_free(configured);
        if (bank.empty())
            return "nie wskazano banku brzmień General MIDI";
    }
    // Unless the open looked at it: the library may name another bank than
    // it was built with.
    if (std::string problem = bank == bankAtOpen(s->options) ? "" : soundBankProblem(bank); !problem.empty())
        return problem;
    s->synth = fs->new_fluid_synth(settings);
    s->player = s->synth ? fs->new_fluid_player(s->synth) : nullptr;
    if (!s->player)
        return kNoSynth;
    fs->fluid_player_set_playback_callback(s->player, passEvent, s.get());
    fs->fluid_player_set_tick_callback(s->player, noteTick, s.get());
    if (fs->fluid_player_add_mem(s->player, s->tune.data(), s->tune.size()) != FLUID_OK)
        return "odtwarzacz MIDI biblioteki FluidSynth odrzucił melodię";
    // The player exists before the audio thread starts rendering the synth;
    // the output renders silence while the bank loads.
    if (!s->options.audioDrivers.empty()) {
        bool timedOut = false;
        if (!(output = openOutput(s, timedOut)) && timedOut)
            return "serwer dźwięku nie odpowiedział w ciągu " + std::to_string(kOutputAnswer.count() / 1000)
                   + " sekund (próbowano " + driverList(s->options.audioDrivers) + ")";
        if (!output)
            return noOutput(s->options.audioDrivers);
    }
    return quitting(*s) ? std::string() : loadBank(*s, bank);
}

// Nothing more is let through; a stop also silences what sounds.
void stopPlayer(Shared& s, bool silence)
{
    s.gateOpen.store(false, std::memory_order_release);
    if (silence)
        s.stops.fetch_add(1, std::memory_order_acq_rel);
    s.fs->fluid_player_stop(s.player);
    s.running.store(false);
}

void perform(const std::shared_ptr<Shared>& s, Command command, std::shared_ptr<Output>& output)
{
    if (command != Play) {
        stopPlayer(*s, true);
        if (command == Rewind && s->fs->fluid_player_seek(s->player, 0) == FLUID_OK)
            s->tick.store(0, std::memory_order_relaxed);
        return;
    }
    if (!s->options.audioDrivers.empty()) {
        if (output && outputGone(*s))
            closeOutput(*s, output);
        bool timedOut = false;
        if (!output && !(output = openOutput(s, timedOut)))
            return; // a play whose output does not open again comes to nothing
    }
    s->endReleased.store(false, std::memory_order_relaxed);
    s->gateOpen.store(true, std::memory_order_release);
    const bool playing = s->fs->fluid_player_play(s->player) == FLUID_OK;
    s->gateOpen.store(playing, std::memory_order_release);
    s->running.store(playing);
}

// The worker: builds the engine, then does what it is asked, in order, and
// between times sees to the end of the tune and to the audio output.
void work(const std::shared_ptr<Shared>& s)
{
    std::shared_ptr<Output> output;
    std::string problem;
    try {
        problem = build(s, output);
    } catch (...) {
        problem = kNoSynth; // out of memory, most likely
    }
    std::unique_lock lock(s->mutex);
    s->built = true;
    s->failed = !problem.empty() || s->quit;
    if (!problem.empty() && !s->quit)
        s->tellProblem(problem);
    s->changed.notify_all();
    Clock::time_point lastSound = Clock::now();
    while (!s->failed) {
        s->changed.wait_for(lock, std::chrono::milliseconds(500), [&] { return s->quit || !s->queue.empty(); });
        if (s->quit)
            break;
        std::optional<Command> command;
        if (!s->queue.empty()) {
            command = s->queue.front();
            s->queue.pop_front();
        }
        lock.unlock();
        if (command)
            perform(s, *command, output);
        // What still sounds after the end dies away by itself; the player
        // itself stays busy meanwhile.
        if (s->running.load()
            && (s->fs->fluid_player_get_status(s->player) == FLUID_PLAYER_DONE
                || s->tick.load(std::memory_order_relaxed) >= s->endTick.load(std::memory_order_relaxed)))
            stopPlayer(*s, false);
        if (output && (s->running.load() || s->fs->fluid_synth_get_active_voice_count(s->synth) > 0))
            lastSound = Clock::now();
        if (output && (outputGone(*s) || Clock::now() - lastSound > kIdleOutput))
            closeOutput(*s, output);
        lock.lock();
        if (command) {
            s->done.fetch_add(1, std::memory_order_release);
            s->changed.notify_all();
        }
    }
    lock.unlock();
    closeOutput(*s, output);
    lock.lock();
    s->workerDone = true;
    s->changed.notify_all();
}

} // namespace

FluidEngine::FluidEngine(EngineOptions options, std::function<void(const std::string&)> problem)
    : m_shared(std::make_shared<Shared>(std::move(options), std::move(problem)))
{
}

FluidEngine::~FluidEngine()
{
    std::unique_lock lock(m_shared->mutex);
    m_shared->quit = true;
    m_shared->changed.notify_all();
    if (!m_worker.joinable())
        return;
    // A worker caught by a hung sound server keeps what it uses and ends by
    // itself, or with the process.
    const bool done = m_shared->changed.wait_for(lock, kCloseWait, [this] { return m_shared->workerDone; });
    lock.unlock();
    done ? m_worker.join() : m_worker.detach();
}

std::string FluidEngine::problemAtOpen() const
{
    const EngineOptions& options = m_shared->options;
    if (const std::string bank = bankAtOpen(options); !bank.empty()) {
        if (std::string problem = soundBankProblem(bank); !problem.empty())
            return problem;
    }
    if (!options.audioDrivers.empty() && guessAudioOutput(options) == OutputGuess::None)
        return noOutput(options.audioDrivers);
    return {};
}

void FluidEngine::load(std::vector<std::uint8_t> midi, std::int64_t lengthTicks)
{
    m_shared->tune = std::move(midi);
    m_shared->endTick.store(lengthTicks, std::memory_order_relaxed);
    m_length = lengthTicks;
    m_position = 0;
}

void FluidEngine::start()
{
    if (!m_worker.joinable())
        m_worker = std::thread([s = m_shared] { work(s); });
}

void FluidEngine::ask(int command)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->queue.push_back(static_cast<Command>(command));
    ++m_asked;
    m_shared->changed.notify_all();
}

std::int64_t FluidEngine::position()
{
    // Until the worker has done what was asked, the tune stands where it was
    // asked to start.
    if (!m_playing || m_shared->done.load(std::memory_order_acquire) != m_asked)
        return m_position;
    const std::int64_t tick = std::clamp<std::int64_t>(m_shared->tick.load(std::memory_order_relaxed), 0, m_length);
    // At the end, or a play that came to nothing.
    if (tick >= m_length || !m_shared->running.load()) {
        m_playing = false;
        m_position = tick;
    }
    return tick;
}

void FluidEngine::play()
{
    position();
    if (m_playing || m_position >= m_length)
        return;
    m_playing = true;
    ask(Play);
}

void FluidEngine::stop()
{
    m_position = position();
    if (!m_playing)
        return;
    m_shared->gateOpen.store(false, std::memory_order_release);
    m_shared->stops.fetch_add(1, std::memory_order_acq_rel);
    m_playing = false;
    ask(Stop);
}

void FluidEngine::rewind()
{
    stop();
    m_position = 0;
    ask(Rewind);
}

void FluidEngine::render(int frames, float* left, float* right)
{
    start();
    {
        std::unique_lock lock(m_shared->mutex);
        m_shared->changed.wait(lock, [this] { return m_shared->failed || (m_shared->built && m_shared->done == m_asked); });
    }
    float* out[] = {left, right};
    renderBlock(m_shared.get(), frames, 0, nullptr, 2, out);
}
