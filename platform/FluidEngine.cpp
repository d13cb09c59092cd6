#include "platform/FluidEngine.h"

#include "platform/AudioOutputProbe.h"
#include "platform/FluidSynthLibrary.h"
#include "platform/SoundBank.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

void discardAlsaError(const char*, int, const char*, int, const char*, ...) {}

void discardGlibLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

std::int64_t now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// An error from an output's thread that no rendering has followed for this
// long: the thread has ended. (Its periods are about 0.1 s; an error it
// recovers from is followed by the next period.)
constexpr std::int64_t kOutputGone = 200'000'000;

// How long destroying the engine waits for its worker: enough for one that is
// done, not for the output's last write (up to a period, about 0.1 s), which
// the worker sees to by itself, or the end of the process cuts short.
constexpr auto kCloseWait = std::chrono::milliseconds(50);

std::string driverList(const std::vector<std::string>& drivers)
{
    std::string list;
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        const std::string& d = drivers[i];
        const std::string shown = d == "pulseaudio" ? "PulseAudio" : d == "alsa" ? "ALSA" : d;
        if (i > 0)
            list += i + 1 == drivers.size() ? " i " : ", ";
        list += shown;
    }
    return list;
}

std::string quotedBank(const std::string& path)
{
    return "\u201E" + path + "\u201D";
}

// The bank's load is the longest step and nothing waits for it but the
// tune's first note: it gives way to the window and its user.
void yieldToTheWindow()
{
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
}

// The bank FluidSynth plays on when none is named, as the library was built
// with; known without loading it.
const char* const kDefaultBank = TARVIK_FLUIDSYNTH_DEFAULT_BANK;

} // namespace

// One audio output. Its callback renders the synthesiser only while the
// output is live: one that opens after it was given up renders silence until
// the thread that opened it closes it again.
struct Output {
    FluidEngine::Shared* shared = nullptr;
    fluid_audio_driver_t* driver = nullptr;
    std::atomic<bool> live{true};
};

struct FluidEngine::Shared {
    explicit Shared(EngineOptions o) : options(std::move(o)) {}
    ~Shared()
    {
        // The output was closed by the worker; the rest goes in the order
        // FluidSynth asks for.
        if (fs) {
            fs->delete_fluid_player(player);
            fs->delete_fluid_synth(synth);
            fs->delete_fluid_settings(settings);
        }
        if (event >= 0)
            ::close(event);
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    void tell() const
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(event, &one, sizeof one);
    }

    const EngineOptions options;
    const int event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    // Set by the worker before it is ready; the owner uses them once it is.
    const FluidSynthLibrary* fs = nullptr;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::string checkedBank; // looked at by problemAtOpen
    bool ready = false;
    bool loadDone = false;
    bool quit = false;
    bool workerDone = false;
    std::string problem;
    // Asked before the engine was ready; done when it is.
    std::vector<std::uint8_t> pendingTune;
    bool pendingPlay = false;
    bool startedPending = false;
    enum class Ask { Open, Close };
    std::deque<Ask> asks;
    std::shared_ptr<Output> output;

    enum OutputState { Closed, Opening, Open, Failed };
    std::atomic<int> outputState{Closed};

    // Shared with the audio callback, which takes no lock: a stop closes the
    // gate and counts itself, and the callback silences the synthesiser
    // before it renders the next block, on its own thread, after the last
    // event that the player sent through the open gate.
    std::atomic<bool> loaded{false};
    std::atomic<bool> gateOpen{false};
    std::atomic<unsigned> stops{0};
    unsigned stopsSeen = 0; // of whichever thread renders
    bool reverbOff = false; // likewise
    std::atomic<bool> endReleased{true};
    std::atomic<std::int64_t> endTick{0}; // the length
    std::atomic<int> tick{0};             // the player's position
    std::atomic<std::int64_t> outputErrorAt{0}; // steady clock, ns; 0: none since the last rendering
};

namespace {

using Shared = FluidEngine::Shared;

// The engine whose audio output runs on this thread, if it is one.
thread_local Shared* t_outputOf = nullptr;

// FluidSynth's audio drivers end their thread when writing fails (the sound
// server has gone away), and say so only in the log, from that thread. An
// error logged while the thread renders (a sample that will not load, say)
// is cleared when the rendering returns; one that the thread logs after it
// and then renders no more means the output is gone.
void fluidLog(int level, const char*, void*)
{
    if (level <= FLUID_ERR && t_outputOf) {
        std::int64_t none = 0;
        t_outputOf->outputErrorAt.compare_exchange_strong(none, now(), std::memory_order_relaxed);
    }
}

// Failures are told to the user by the player's error, never on the
// terminal: FluidSynth logs through its own log, ALSA prints its errors
// itself, and libinstpatch (FluidSynth's loader of DLS banks) through GLib's.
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
    if (!s->gateOpen.load(std::memory_order_acquire))
        return FLUID_OK;
    return s->fs->fluid_synth_handle_midi_event(s->synth, event);
}

int noteTick(void* data, int tick)
{
    static_cast<Shared*>(data)->tick.store(tick, std::memory_order_relaxed);
    return FLUID_OK;
}

int renderBlock(Shared& s, int frames, int nfx, float* fx[], int nout, float* out[])
{
    // fluid_synth_process adds to what the buffers hold.
    for (int i = 0; i < nout; ++i)
        std::fill_n(out[i], frames, 0.0f);
    for (int i = 0; i < nfx; ++i)
        std::fill_n(fx[i], frames, 0.0f);
    if (!s.loaded.load(std::memory_order_acquire)) {
        s.outputErrorAt.store(0, std::memory_order_relaxed);
        return FLUID_OK;
    }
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
    // A driver without buffers for the effects gets the reverb mixed into
    // the sound itself.
    const int result = nfx > 0 ? fs.fluid_synth_process(s.synth, frames, nfx, fx, nout, out)
                               : fs.fluid_synth_process(s.synth, frames, nout, out, nout, out);
    // At the end of a file FluidSynth's player releases nothing, and it goes
    // on playing while anything sounds: a note whose note-off the file lacks
    // would sound for ever. So the end of the tune releases every note, held
    // by the sustain pedal or not, as the last events are sent.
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
    if (!output->live.load(std::memory_order_acquire)) {
        for (int i = 0; i < nout; ++i)
            std::fill_n(out[i], len, 0.0f);
        for (int i = 0; i < nfx; ++i)
            std::fill_n(fx[i], len, 0.0f);
        return FLUID_OK;
    }
    t_outputOf = output->shared;
    return renderBlock(*output->shared, len, nfx, fx, nout, out);
}

bool quitting(const Shared& s)
{
    std::lock_guard lock(s.mutex);
    return s.quit;
}

// The steps of a play that the player and the gate need; the audio output
// is the caller's.
bool startPlaying(Shared& s)
{
    s.endReleased.store(false, std::memory_order_relaxed);
    s.gateOpen.store(true, std::memory_order_release);
    if (s.fs->fluid_player_play(s.player) != FLUID_OK) {
        s.gateOpen.store(false, std::memory_order_release);
        return false;
    }
    return true;
}

// Opens one of the audio drivers on a thread of its own and waits for it no
// longer than kOutputAnswer: FluidSynth's PulseAudio driver connects in the
// calling thread, and a server that accepts the connection and then hangs
// keeps it there. Such a thread is given up; if its driver ever opens, the
// thread closes it again itself.
std::shared_ptr<Output> openOutput(const std::shared_ptr<Shared>& s, bool& timedOut)
{
    struct Opening {
        bool done = false;
        bool abandoned = false;
        fluid_audio_driver_t* driver = nullptr;
    };
    for (const std::string& name : s->options.audioDrivers) {
        if (quitting(*s))
            return nullptr;
        if (s->fs->fluid_settings_setstr(s->settings, "audio.driver", name.c_str()) != FLUID_OK)
            continue; // not built into this FluidSynth
        s->outputErrorAt.store(0, std::memory_order_relaxed);
        auto output = std::make_shared<Output>();
        output->shared = s.get();
        auto opening = std::make_shared<Opening>();
        std::thread([s, output, opening] {
            fluid_audio_driver_t* driver = s->fs->new_fluid_audio_driver2(s->settings, audioCallback, output.get());
            std::unique_lock lock(s->mutex);
            if (opening->abandoned) {
                lock.unlock();
                output->live.store(false, std::memory_order_release);
                s->fs->delete_fluid_audio_driver(driver);
                return;
            }
            opening->driver = driver;
            opening->done = true;
            s->changed.notify_all();
        }).detach();

        std::unique_lock lock(s->mutex);
        if (!s->changed.wait_for(lock, kOutputAnswer, [&] { return opening->done || s->quit; })
            || !opening->done) {
            opening->abandoned = true;
            timedOut = timedOut || !s->quit;
            if (s->quit)
                return nullptr;
            continue;
        }
        if (opening->driver) {
            output->driver = opening->driver;
            return output;
        }
    }
    return nullptr;
}

void closeOutput(Shared& s)
{
    std::shared_ptr<Output> output;
    {
        std::lock_guard lock(s.mutex);
        output = std::move(s.output);
    }
    if (output)
        s.fs->delete_fluid_audio_driver(output->driver);
}

// What was asked of an engine still being built is done here, under the same
// lock as the asking, so that nothing asked is lost or done twice.
void publishReady(Shared& s, std::string problem)
{
    {
        std::lock_guard lock(s.mutex);
        s.problem = std::move(problem);
        if (s.problem.empty()) {
            if (!s.pendingTune.empty()
                && s.fs->fluid_player_add_mem(s.player, s.pendingTune.data(), s.pendingTune.size()) != FLUID_OK)
                s.problem = "odtwarzacz MIDI biblioteki FluidSynth odrzucił melodię";
            else if (s.pendingPlay)
                s.startedPending = startPlaying(s);
            s.pendingTune = {};
        }
        s.ready = true;
        s.changed.notify_all();
    }
    s.tell();
}

// Up to the engine being ready; returns why it cannot be, or an empty string.
std::string buildUntilReady(const std::shared_ptr<Shared>& s, std::string& bank)
{
    std::string why;
    const FluidSynthLibrary* fs = loadFluidSynth(s->options.library, &why);
    if (!fs)
        return "nie można załadować biblioteki FluidSynth: " + why;
    s->fs = fs;
    silenceLibraries(*fs);
    const std::string noSynth = "nie można uruchomić syntezatora FluidSynth";
    s->settings = fs->new_fluid_settings();
    if (!s->settings)
        return noSynth;
    fluid_settings_t* settings = s->settings;

    // Only the presets the tune asks for are read from the bank, so a large
    // bank that a user installed does not slow the start.
    fs->fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fs->fluid_settings_setnum(settings, "synth.gain", kFluidGain);
    // A few voices sound at once in a background tune; fewer voices and no
    // chorus make the synthesiser quicker to build and lighter to run.
    fs->fluid_settings_setint(settings, "synth.polyphony", 64);
    fs->fluid_settings_setint(settings, "synth.chorus.active", 0);
    // Large periods keep the audio thread's wake-ups (and its CPU) low; two of
    // them keep what is still queued after a stop short (about 0.1 s).
    fs->fluid_settings_setint(settings, "audio.period-size", 4096);
    fs->fluid_settings_setint(settings, "audio.periods", 2);
    // Left to itself, the PulseAudio output sets the stream's role in the
    // environment from the thread that opens it, while other threads may be
    // reading the environment; the application object sets it beforehand.
    fs->fluid_settings_setstr(settings, "audio.pulseaudio.media-role", "");
    for (const auto& [name, value] : s->options.settings)
        fs->fluid_settings_setstr(settings, name.c_str(), value.c_str());

    bank = s->options.soundBank;
    if (bank.empty()) {
        char* configured = nullptr;
        if (fs->fluid_settings_dupstr(settings, "synth.default-soundfont", &configured) == FLUID_OK && configured)
            bank = configured;
        fs->fluid_free(configured);
        if (bank.empty())
            return "nie wskazano banku brzmień General MIDI";
    }
    // Unless opening looked at it already: the library may name another bank
    // than it was built with.
    std::string checked;
    {
        std::lock_guard lock(s->mutex);
        checked = s->checkedBank;
    }
    if (bank != checked) {
        if (std::string problem = soundBankProblem(bank); !problem.empty())
            return problem;
    }
    if (quitting(*s))
        return "";

    s->synth = fs->new_fluid_synth(settings);
    if (!s->synth)
        return noSynth;
    s->player = fs->new_fluid_player(s->synth);
    if (!s->player)
        return noSynth;
    fs->fluid_player_set_playback_callback(s->player, passEvent, s.get());
    fs->fluid_player_set_tick_callback(s->player, noteTick, s.get());

    // The player exists before the audio thread starts rendering the synth.
    if (!s->options.audioDrivers.empty()) {
        bool timedOut = false;
        std::shared_ptr<Output> output = openOutput(s, timedOut);
        if (!output) {
            if (timedOut)
                return "serwer dźwięku nie odpowiedział w ciągu " + std::to_string(kOutputAnswer.count() / 1000)
                       + " sekund (próbowano " + driverList(s->options.audioDrivers) + ")";
            return "nie można otworzyć wyjścia dźwięku (próbowano " + driverList(s->options.audioDrivers) + ")";
        }
        std::lock_guard lock(s->mutex);
        s->output = std::move(output);
        s->outputState.store(Shared::Open);
    }
    return {};
}

void finishLoad(Shared& s, bool loaded, std::string problem)
{
    s.loaded.store(loaded, std::memory_order_release);
    {
        std::lock_guard lock(s.mutex);
        if (s.problem.empty())
            s.problem = std::move(problem);
        s.loadDone = true;
        s.changed.notify_all();
    }
    s.tell();
}

// The worker: builds the engine, then opens and closes its audio output as
// the owner asks, until it is told to quit.
void work(const std::shared_ptr<Shared>& s)
{
    std::string bank;
    std::string problem;
    try {
        problem = buildUntilReady(s, bank);
    } catch (...) {
        // Out of memory, most likely: the engine plays nothing.
        problem = "nie można uruchomić syntezatora FluidSynth";
    }
    if (problem.empty() && quitting(*s))
        problem = "zatrzymano";
    const bool ready = problem.empty();
    publishReady(*s, std::move(problem));

    bool loaded = false;
    std::string loadProblem;
    if (ready) {
        loadProblem = soundBankContentProblem(bank);
        if (loadProblem.empty() && !quitting(*s)) {
            // On a thread of its own, so that the output threads that the
            // worker opens later keep the program's priority.
            std::thread loader([&] {
                yieldToTheWindow();
                loaded = s->fs->fluid_synth_sfload(s->synth, bank.c_str(), 1) != FLUID_FAILED;
            });
            loader.join();
            if (!loaded && !quitting(*s))
                loadProblem = "FluidSynth nie może wczytać banku brzmień " + quotedBank(bank);
        }
    }
    finishLoad(*s, loaded, std::move(loadProblem));

    while (loaded) {
        Shared::Ask ask;
        {
            std::unique_lock lock(s->mutex);
            s->changed.wait(lock, [&] { return s->quit || !s->asks.empty(); });
            if (s->quit)
                break;
            ask = s->asks.front();
            s->asks.pop_front();
        }
        if (ask == Shared::Ask::Close) {
            closeOutput(*s);
            continue;
        }
        std::shared_ptr<Output> output;
        {
            std::lock_guard lock(s->mutex);
            output = s->output;
        }
        bool timedOut = false;
        if (!output)
            output = openOutput(s, timedOut);
        std::lock_guard lock(s->mutex);
        s->output = output;
        s->outputState.store(output ? Shared::Open : Shared::Failed);
    }
    if (s->fs)
        closeOutput(*s);
    std::lock_guard lock(s->mutex);
    s->workerDone = true;
    s->changed.notify_all();
}

} // namespace

FluidEngine::FluidEngine(EngineOptions options) : m_shared(std::make_shared<Shared>(std::move(options))) {}

FluidEngine::~FluidEngine()
{
    if (!m_worker.joinable())
        return;
    bool done = false;
    {
        std::unique_lock lock(m_shared->mutex);
        m_shared->quit = true;
        m_shared->changed.notify_all();
        done = m_shared->changed.wait_for(lock, kCloseWait, [this] { return m_shared->workerDone; });
    }
    // A worker caught by a hung sound server keeps what it uses and ends by
    // itself or with the process.
    if (done)
        m_worker.join();
    else
        m_worker.detach();
}

void FluidEngine::start()
{
    if (m_worker.joinable())
        return;
    m_worker = std::thread([s = m_shared] { work(s); });
}

int FluidEngine::eventFd() const
{
    return m_shared->event;
}

std::string FluidEngine::lateProblem() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->problem;
}

std::string FluidEngine::problemAtOpen()
{
    const EngineOptions& options = m_shared->options;
    const std::string bank = options.soundBank.empty() ? kDefaultBank : options.soundBank;
    if (!bank.empty()) {
        if (std::string problem = soundBankProblem(bank); !problem.empty())
            return problem;
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->checkedBank = bank;
        }
        if (options.audioDrivers.empty() || audioOutputLikely(options))
            return {};
    }
    // Not known cheaply: the engine is asked, for a bounded time; what it
    // finds after that comes late.
    start();
    std::unique_lock lock(m_shared->mutex);
    m_shared->changed.wait_for(lock, kOutputAnswer + std::chrono::seconds(1), [this] { return m_shared->ready; });
    return m_shared->ready ? m_shared->problem : std::string();
}

std::string FluidEngine::waitUntilReady()
{
    start();
    std::unique_lock lock(m_shared->mutex);
    m_shared->changed.wait(lock, [this] { return m_shared->ready; });
    return m_shared->problem;
}

bool FluidEngine::waitUntilLoaded()
{
    start();
    std::unique_lock lock(m_shared->mutex);
    m_shared->changed.wait(lock, [this] { return m_shared->loadDone; });
    return m_shared->loaded.load(std::memory_order_acquire);
}

FluidEngine::Stage FluidEngine::stage()
{
    std::lock_guard lock(m_shared->mutex);
    if (!m_shared->ready)
        return Stage::Building;
    if (m_shared->startedPending) {
        m_shared->startedPending = false;
        m_playing = true;
        m_quietChecks = 0;
    }
    return m_shared->problem.empty() ? Stage::Built : Stage::Failed;
}

bool FluidEngine::load(std::span<const std::uint8_t> midi, std::int64_t lengthTicks)
{
    {
        std::lock_guard lock(m_shared->mutex);
        if (!m_shared->ready) {
            m_shared->pendingTune.assign(midi.begin(), midi.end());
        } else if (!m_shared->problem.empty()
                   || m_shared->fs->fluid_player_add_mem(m_shared->player, midi.data(), midi.size()) != FLUID_OK) {
            return false;
        }
    }
    m_length = lengthTicks;
    m_shared->endTick.store(lengthTicks, std::memory_order_relaxed);
    m_position = 0;
    return true;
}

void FluidEngine::render(int frames, float* left, float* right)
{
    float* out[] = {left, right};
    renderBlock(*m_shared, frames, 0, nullptr, 2, out);
}

bool FluidEngine::outputFailed() const
{
    const std::int64_t errorAt = m_shared->outputErrorAt.load(std::memory_order_relaxed);
    return m_shared->outputState.load() == Shared::Open && errorAt != 0 && now() - errorAt > kOutputGone;
}

void FluidEngine::askOutput(bool close, bool open)
{
    std::lock_guard lock(m_shared->mutex);
    if (close)
        m_shared->asks.push_back(Shared::Ask::Close);
    if (open)
        m_shared->asks.push_back(Shared::Ask::Open);
    m_shared->changed.notify_all();
}

void FluidEngine::noticeEnd()
{
    if (!m_playing)
        return;
    if (m_shared->fs->fluid_player_get_status(m_shared->player) != FLUID_PLAYER_DONE
        && m_shared->tick.load(std::memory_order_relaxed) < m_length)
        return;
    // What still sounds dies away by itself; nothing more is let through.
    m_shared->gateOpen.store(false, std::memory_order_release);
    // The player itself stays busy while the last notes die away; it is done.
    m_shared->fs->fluid_player_stop(m_shared->player);
    m_playing = false;
    m_position = m_length;
}

std::int64_t FluidEngine::position()
{
    if (stage() != Stage::Built)
        return m_position;
    noticeEnd();
    if (m_playing)
        return std::clamp<std::int64_t>(m_shared->tick.load(std::memory_order_relaxed), 0, m_length);
    return m_position;
}

bool FluidEngine::play()
{
    // Played from its end, a tune has nothing left to play.
    if (m_position >= m_length)
        return true;
    {
        std::lock_guard lock(m_shared->mutex);
        if (!m_shared->ready) {
            m_shared->pendingPlay = true;
            return true;
        }
    }
    if (stage() != Stage::Built)
        return false;
    noticeEnd();
    if (m_playing)
        return true;
    if (m_position >= m_length)
        return true;
    if (!m_shared->options.audioDrivers.empty()) {
        // The worker opens it; the tune's clock waits for it.
        const int state = m_shared->outputState.load();
        if (state == Shared::Closed || state == Shared::Failed) {
            m_shared->outputState.store(Shared::Opening);
            askOutput(false, true);
        } else if (outputFailed()) {
            m_shared->outputState.store(Shared::Opening);
            askOutput(true, true);
        }
    }
    if (!startPlaying(*m_shared))
        return false;
    m_playing = true;
    m_quietChecks = 0;
    return true;
}

void FluidEngine::stop()
{
    {
        std::lock_guard lock(m_shared->mutex);
        if (!m_shared->ready) {
            m_shared->pendingPlay = false;
            return;
        }
    }
    if (stage() != Stage::Built)
        return;
    noticeEnd();
    if (!m_playing)
        return;
    m_shared->gateOpen.store(false, std::memory_order_release);
    m_shared->stops.fetch_add(1, std::memory_order_acq_rel);
    m_shared->fs->fluid_player_stop(m_shared->player);
    m_position = std::clamp<std::int64_t>(m_shared->tick.load(std::memory_order_relaxed), 0, m_length);
    m_playing = false;
}

bool FluidEngine::seekToStart()
{
    // Until the engine is built the tune stands at its start.
    if (stage() != Stage::Built)
        return true;
    stop();
    if (m_shared->fs->fluid_player_seek(m_shared->player, 0) != FLUID_OK)
        return false;
    m_shared->tick.store(0, std::memory_order_relaxed);
    m_position = 0;
    return true;
}

bool FluidEngine::watchOutput()
{
    if (m_shared->options.audioDrivers.empty())
        return false;
    switch (stage()) {
    case Stage::Building:
        return true;
    case Stage::Failed:
        return false;
    case Stage::Built:
        break;
    }
    noticeEnd();
    switch (m_shared->outputState.load()) {
    case Shared::Opening:
        return true;
    case Shared::Failed:
        // The play that asked for it comes to nothing.
        stop();
        return false;
    case Shared::Closed:
        return false;
    default:
        break;
    }
    if (outputFailed()) {
        m_shared->outputState.store(Shared::Closed);
        askOutput(true, false);
        return false;
    }
    bool loading;
    {
        std::lock_guard lock(m_shared->mutex);
        loading = !m_shared->loadDone;
    }
    if (m_playing || loading || m_shared->fs->fluid_synth_get_active_voice_count(m_shared->synth) > 0) {
        m_quietChecks = 0;
        return true;
    }
    // Two seconds without a voice (at two checks a second): the reverb has
    // died away too.
    if (++m_quietChecks < 4)
        return true;
    m_shared->outputState.store(Shared::Closed);
    askOutput(true, false);
    return false;
}
