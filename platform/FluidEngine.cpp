#include "platform/FluidEngine.h"

#include "platform/AudioOutputProbe.h"
#include "platform/FluidSynthLibrary.h"
#include "platform/SoundBank.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Only once the library is loaded: the engine's build loads it first.
const FluidSynthLibrary& fs()
{
    return *loadFluidSynth();
}

void discardAlsaError(const char*, int, const char*, int, const char*, ...) {}

void discardGlibLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// Failures are told to the user by the player's error, never on the
// terminal: FluidSynth logs through its own log, ALSA prints its errors
// itself, and libinstpatch (FluidSynth's loader of DLS banks) through GLib's.
void silenceLibraries(fluid_log_function_t fluidLog)
{
    static std::once_flag once;
    std::call_once(once, [fluidLog] {
        for (int level = 0; level < LAST_LOG_LEVEL; ++level)
            fs().fluid_set_log_function(level, fluidLog, nullptr);
        if (fs().snd_lib_error_set_handler)
            fs().snd_lib_error_set_handler(discardAlsaError);
        g_log_set_default_handler(discardGlibLog, nullptr);
    });
}

// The engine whose audio output runs on this thread, if it is one.
thread_local FluidEngine* t_outputOf = nullptr;

std::int64_t now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// An error from an output's thread that no rendering has followed for this
// long: the thread has ended. (Its periods are about 0.1 s; an error it
// recovers from is followed by the next period.)
constexpr std::int64_t kOutputGone = 200'000'000;

int passEvent(void* data, fluid_midi_event_t* event)
{
    auto* gate = static_cast<FluidEngine::Gate*>(data);
    std::lock_guard lock(gate->mutex);
    if (!gate->open)
        return FLUID_OK;
    return fs().fluid_synth_handle_midi_event(gate->synth, event);
}

int noteTick(void* data, int tick)
{
    static_cast<FluidEngine::Gate*>(data)->tick.store(tick, std::memory_order_relaxed);
    return FLUID_OK;
}

std::string driverList(const std::vector<std::string>& drivers)
{
    std::string list;
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        const std::string& d = drivers[i];
        const std::string shown = d == "pulseaudio" ? "PulseAudio" : d == "alsa" ? "ALSA" : d;
        if (i > 0)
            list += i + 1 == drivers.size() ? " and " : ", ";
        list += shown;
    }
    return list;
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

void FluidEngine::SettingsDeleter::operator()(fluid_settings_t* p) const
{
    fs().delete_fluid_settings(p);
}
void FluidEngine::SynthDeleter::operator()(fluid_synth_t* p) const
{
    fs().delete_fluid_synth(p);
}
void FluidEngine::PlayerDeleter::operator()(fluid_player_t* p) const
{
    fs().delete_fluid_player(p);
}
void FluidEngine::DriverDeleter::operator()(fluid_audio_driver_t* p) const
{
    fs().delete_fluid_audio_driver(p);
}

FluidEngine::FluidEngine(EngineOptions options) : m_options(std::move(options)) {}

FluidEngine::~FluidEngine()
{
    if (m_builder.joinable())
        m_builder.join();
    // The members go in the order FluidSynth asks for.
}

void FluidEngine::start()
{
    std::lock_guard lock(m_mutex);
    if (m_started)
        return;
    m_started = true;
    m_builder = std::thread([this] { build(); });
}

// FluidSynth's audio drivers end their thread when writing fails (the sound
// server has gone away), and say so only in the log, from that thread. An
// error logged while the thread renders (a sample that will not load, say)
// is cleared when the rendering returns; one that the thread logs after it
// and then renders no more means the output is gone.
void FluidEngine::fluidLog(int level, const char*, void*)
{
    if (level <= FLUID_ERR && t_outputOf) {
        std::int64_t none = 0;
        t_outputOf->m_outputErrorAt.compare_exchange_strong(none, now(), std::memory_order_relaxed);
    }
}

std::string FluidEngine::problemAtOpen()
{
    const std::string bank = m_options.soundBank.empty() ? kDefaultBank : m_options.soundBank;
    if (!bank.empty()) {
        if (std::string problem = soundBankProblem(bank); !problem.empty())
            return problem;
        m_checkedBank = bank;
        if (m_options.audioDrivers.empty() || audioOutputLikely(m_options))
            return {};
    }
    return waitUntilReady();
}

void FluidEngine::build()
{
    bool ready = false;
    bool loaded = false;
    try {
        std::string bank;
        std::string problem = buildUntilReady(bank);
        ready = problem.empty();
        publishReady(std::move(problem));
        if (ready) {
            yieldToTheWindow();
            loaded = fs().fluid_synth_sfload(m_synth.get(), bank.c_str(), 1) != FLUID_FAILED;
        }
    } catch (...) {
        // Out of memory, most likely: the engine plays nothing.
        if (!ready)
            publishReady("the FluidSynth synthesiser could not be started");
    }
    m_loaded.store(loaded, std::memory_order_release);
    std::lock_guard lock(m_mutex);
    m_loadDone = true;
    m_changed.notify_all();
}

std::string FluidEngine::buildUntilReady(std::string& bank)
{
    std::string why;
    if (!loadFluidSynth(&why))
        return "FluidSynth cannot be loaded: " + why;
    silenceLibraries(fluidLog);
    const std::string noSynth = "the FluidSynth synthesiser could not be started";
    m_settings.reset(fs().new_fluid_settings());
    if (!m_settings)
        return noSynth;
    fluid_settings_t* settings = m_settings.get();

    // Only the presets the tune asks for are read from the bank, so a large
    // bank that a user installed does not slow the start.
    fs().fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fs().fluid_settings_setnum(settings, "synth.gain", kFluidGain);
    // A few voices sound at once in a background tune; fewer voices and no
    // chorus make the synthesiser quicker to build and lighter to run.
    fs().fluid_settings_setint(settings, "synth.polyphony", 64);
    fs().fluid_settings_setint(settings, "synth.chorus.active", 0);
    // Large periods keep the audio thread's wake-ups (and its CPU) low; two of
    // them keep what is still queued after a stop short (about 0.1 s).
    fs().fluid_settings_setint(settings, "audio.period-size", 4096);
    fs().fluid_settings_setint(settings, "audio.periods", 2);
    for (const auto& [name, value] : m_options.settings)
        fs().fluid_settings_setstr(settings, name.c_str(), value.c_str());

    bank = m_options.soundBank;
    if (bank.empty()) {
        char* configured = nullptr;
        if (fs().fluid_settings_dupstr(settings, "synth.default-soundfont", &configured) == FLUID_OK && configured)
            bank = configured;
        fs().fluid_free(configured);
        if (bank.empty())
            return "no General MIDI sound bank is set up";
    }
    // Unless opening looked at it already: the library may name another bank
    // than it was built with.
    if (bank != m_checkedBank) {
        if (std::string problem = soundBankProblem(bank); !problem.empty())
            return problem;
    }

    m_synth.reset(fs().new_fluid_synth(settings));
    if (!m_synth)
        return noSynth;
    m_player.reset(fs().new_fluid_player(m_synth.get()));
    if (!m_player)
        return noSynth;
    m_gate.synth = m_synth.get();
    fs().fluid_player_set_playback_callback(m_player.get(), passEvent, &m_gate);
    fs().fluid_player_set_tick_callback(m_player.get(), noteTick, &m_gate);

    // The player exists before the audio thread starts rendering the synth.
    if (!m_options.audioDrivers.empty() && !openAudioOutput())
        return "no audio output could be opened; tried " + driverList(m_options.audioDrivers);
    return {};
}

// What was asked of an engine still being built is done here, under the same
// lock as the asking, so that nothing asked is lost or done twice.
void FluidEngine::publishReady(std::string problem)
{
    std::lock_guard lock(m_mutex);
    if (m_ready)
        return;
    m_problem = std::move(problem);
    if (m_problem.empty()) {
        if (!m_pendingTune.empty()
            && fs().fluid_player_add_mem(m_player.get(), m_pendingTune.data(), m_pendingTune.size()) != FLUID_OK)
            m_problem = "the MIDI player refused the tune";
        else if (m_pendingPlay)
            startPlaying();
        m_pendingTune = {};
    }
    m_ready = true;
    m_changed.notify_all();
}

FluidEngine::Stage FluidEngine::stage()
{
    std::lock_guard lock(m_mutex);
    if (!m_ready)
        return Stage::Building;
    return m_problem.empty() ? Stage::Built : Stage::Failed;
}

std::string FluidEngine::waitUntilReady()
{
    start();
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_ready; });
    return m_problem;
}

bool FluidEngine::waitUntilLoaded()
{
    start();
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_loadDone; });
    return m_loaded.load(std::memory_order_acquire);
}

bool FluidEngine::stillLoading()
{
    std::lock_guard lock(m_mutex);
    return !m_loadDone;
}

bool FluidEngine::load(std::span<const std::uint8_t> midi, std::int64_t lengthTicks)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_ready) {
            m_pendingTune.assign(midi.begin(), midi.end());
        } else if (!m_problem.empty()
                   || fs().fluid_player_add_mem(m_player.get(), midi.data(), midi.size()) != FLUID_OK) {
            return false;
        }
    }
    m_length = lengthTicks;
    m_endTick.store(lengthTicks, std::memory_order_relaxed);
    m_position = 0;
    return true;
}

bool FluidEngine::openAudioOutput()
{
    for (const std::string& name : m_options.audioDrivers) {
        if (fs().fluid_settings_setstr(m_settings.get(), "audio.driver", name.c_str()) != FLUID_OK)
            continue; // not built into this FluidSynth
        m_outputErrorAt.store(0, std::memory_order_relaxed);
        m_driver.reset(fs().new_fluid_audio_driver2(m_settings.get(), audioCallback, this));
        if (m_driver)
            return true;
    }
    return false;
}

bool FluidEngine::outputFailed() const
{
    const std::int64_t errorAt = m_outputErrorAt.load(std::memory_order_relaxed);
    return m_driver && errorAt != 0 && now() - errorAt > kOutputGone;
}

int FluidEngine::audioCallback(void* data, int len, int nfx, float* fx[], int nout, float* out[])
{
    t_outputOf = static_cast<FluidEngine*>(data);
    return t_outputOf->renderBlock(len, nfx, fx, nout, out);
}

int FluidEngine::renderBlock(int frames, int nfx, float* fx[], int nout, float* out[])
{
    // fluid_synth_process adds to what the buffers hold.
    for (int i = 0; i < nout; ++i)
        std::fill_n(out[i], frames, 0.0f);
    for (int i = 0; i < nfx; ++i)
        std::fill_n(fx[i], frames, 0.0f);
    if (!m_loaded.load(std::memory_order_acquire)) {
        m_outputErrorAt.store(0, std::memory_order_relaxed);
        return FLUID_OK;
    }
    // A driver without buffers for the effects gets the reverb mixed into
    // the sound itself.
    const int result = nfx > 0 ? fs().fluid_synth_process(m_synth.get(), frames, nfx, fx, nout, out)
                               : fs().fluid_synth_process(m_synth.get(), frames, nout, out, nout, out);
    // At the end of a file FluidSynth's player releases nothing, and it goes
    // on playing while anything sounds: a note whose note-off the file lacks
    // would sound for ever. So the end of the tune releases every note, held
    // by the sustain pedal or not, as the last events are sent.
    if (!m_endReleased.load(std::memory_order_relaxed)
        && m_gate.tick.load(std::memory_order_relaxed) >= m_endTick.load(std::memory_order_relaxed)) {
        m_endReleased.store(true, std::memory_order_relaxed);
        for (int channel = 0; channel < fs().fluid_synth_count_midi_channels(m_synth.get()); ++channel) {
            fs().fluid_synth_cc(m_synth.get(), channel, 64, 0); // sustain
            fs().fluid_synth_cc(m_synth.get(), channel, 66, 0); // sostenuto
        }
        fs().fluid_synth_all_notes_off(m_synth.get(), -1);
    }
    m_outputErrorAt.store(0, std::memory_order_relaxed);
    return result;
}

void FluidEngine::render(int frames, float* left, float* right)
{
    float* out[] = {left, right};
    renderBlock(frames, 0, nullptr, 2, out);
}

void FluidEngine::noticeEnd()
{
    if (!m_playing)
        return;
    if (fs().fluid_player_get_status(m_player.get()) != FLUID_PLAYER_DONE
        && m_gate.tick.load(std::memory_order_relaxed) < m_length)
        return;
    {
        std::lock_guard lock(m_gate.mutex);
        m_gate.open = false;
    }
    // The player itself stays busy while the last notes die away; it is done.
    fs().fluid_player_stop(m_player.get());
    m_playing = false;
    m_position = m_length;
}

std::int64_t FluidEngine::position()
{
    if (stage() != Stage::Built)
        return m_position;
    noticeEnd();
    if (m_playing)
        return std::clamp<std::int64_t>(m_gate.tick.load(std::memory_order_relaxed), 0, m_length);
    return m_position;
}

// The steps of a play that the player and the gate need; the audio output
// is the caller's.
void FluidEngine::startPlaying()
{
    // Only after a stop: while the bank loads, the synth's calls wait for it.
    if (m_reverbOff) {
        fs().fluid_synth_reverb_on(m_synth.get(), -1, 1);
        m_reverbOff = false;
    }
    m_endReleased.store(false, std::memory_order_relaxed);
    {
        std::lock_guard lock(m_gate.mutex);
        m_gate.open = true;
    }
    if (fs().fluid_player_play(m_player.get()) != FLUID_OK) {
        std::lock_guard lock(m_gate.mutex);
        m_gate.open = false;
        return;
    }
    m_playing = true;
    m_quietChecks = 0;
}

bool FluidEngine::play()
{
    // Played from its end, a tune has nothing left to play.
    if (m_position >= m_length)
        return true;
    {
        std::lock_guard lock(m_mutex);
        if (!m_ready) {
            m_pendingPlay = true;
            return true;
        }
        if (!m_problem.empty())
            return false;
    }
    noticeEnd();
    if (m_playing)
        return true;
    if (m_position >= m_length)
        return true;
    if (!m_options.audioDrivers.empty()) {
        if (outputFailed())
            m_driver.reset();
        if (!m_driver && !openAudioOutput())
            return false;
    }
    startPlaying();
    return m_playing;
}

void FluidEngine::stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_ready) {
            m_pendingPlay = false;
            return;
        }
        if (!m_problem.empty())
            return;
    }
    noticeEnd();
    if (!m_playing)
        return;
    {
        std::lock_guard lock(m_gate.mutex);
        m_gate.open = false;
    }
    fs().fluid_player_stop(m_player.get());
    // The player would only release the notes, and their tails and the
    // reverb would go on sounding after the stop. Before the bank is in,
    // nothing has sounded (and the synth's calls would wait for the load).
    if (!stillLoading()) {
        fs().fluid_synth_all_sounds_off(m_synth.get(), -1);
        fs().fluid_synth_reverb_on(m_synth.get(), -1, 0);
        m_reverbOff = true;
    }
    m_position = std::clamp<std::int64_t>(m_gate.tick.load(std::memory_order_relaxed), 0, m_length);
    m_playing = false;
}

bool FluidEngine::seekToStart()
{
    // Until the engine is built the tune stands at its start.
    if (stage() != Stage::Built)
        return true;
    stop();
    if (fs().fluid_player_seek(m_player.get(), 0) != FLUID_OK)
        return false;
    m_gate.tick.store(0, std::memory_order_relaxed);
    m_position = 0;
    return true;
}

bool FluidEngine::watchOutput()
{
    if (m_options.audioDrivers.empty())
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
    if (!m_driver)
        return false;
    if (outputFailed()) {
        m_driver.reset();
        return false;
    }
    if (m_playing || stillLoading() || fs().fluid_synth_get_active_voice_count(m_synth.get()) > 0) {
        m_quietChecks = 0;
        return true;
    }
    // Two seconds without a voice (at two checks a second): the reverb has
    // died away too.
    if (++m_quietChecks < 4)
        return true;
    m_driver.reset();
    return false;
}
