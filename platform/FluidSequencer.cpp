#include "FluidSequencer.h"

#include "MidiFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SDL.h>
#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>

namespace {

void discardFluidLog(int, const char*, void*) {}

void discardAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Failures are told to the user by the player's error, never on the terminal.
void silenceLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = 0; level < LAST_LOG_LEVEL; ++level)
            fluid_set_log_function(level, discardFluidLog, nullptr);
        snd_lib_error_set_handler(discardAlsaError);
    });
}

struct SettingsDeleter {
    void operator()(fluid_settings_t* p) const { delete_fluid_settings(p); }
};
struct SynthDeleter {
    void operator()(fluid_synth_t* p) const { delete_fluid_synth(p); }
};
struct PlayerDeleter {
    void operator()(fluid_player_t* p) const { delete_fluid_player(p); }
};
// FluidSynth's SDL2 driver needs SDL's audio started by the program, and
// stopped again once the driver is gone.
struct DriverDeleter {
    bool sdl = false;
    void operator()(fluid_audio_driver_t* p) const
    {
        delete_fluid_audio_driver(p);
        if (sdl)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

using DriverPtr = std::unique_ptr<fluid_audio_driver_t, DriverDeleter>;

enum class Failure { Synthesiser, NoBank, NoDefaultBank, BadBank, AudioOutput };

struct EngineError {
    Failure failure;
    std::string detail;
};

// Every event the MIDI player sends to the synth passes through here, on the
// audio thread. Once a stop has closed the gate (waiting for an event under
// way) and silenced the synth, no note the player was about to send can sound.
struct Gate {
    std::mutex mutex;
    bool open = false;
    fluid_synth_t* synth = nullptr;
    std::atomic<int> tick{0}; // the player's position, from the audio thread
};

int passEvent(void* data, fluid_midi_event_t* event)
{
    auto* gate = static_cast<Gate*>(data);
    std::lock_guard lock(gate->mutex);
    if (!gate->open)
        return FLUID_OK;
    return fluid_synth_handle_midi_event(gate->synth, event);
}

int noteTick(void* data, int tick)
{
    static_cast<Gate*>(data)->tick.store(tick, std::memory_order_relaxed);
    return FLUID_OK;
}

DriverPtr openAudioOutput(fluid_settings_t* settings, fluid_synth_t* synth, const std::vector<std::string>& drivers)
{
    for (const std::string& name : drivers) {
        if (fluid_settings_setstr(settings, "audio.driver", name.c_str()) != FLUID_OK)
            continue; // not built into this FluidSynth
        const bool sdl = name == "sdl2";
        if (!sdl) {
            if (fluid_audio_driver_t* driver = new_fluid_audio_driver(settings, synth))
                return DriverPtr(driver, DriverDeleter{});
            continue;
        }
        fluid_audio_driver_t* driver = nullptr;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            driver = new_fluid_audio_driver(settings, synth);
            if (!driver)
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        // SDL keeps its error texts per thread and frees them only when asked;
        // the thread that built the synthesiser ends without SDL knowing.
        SDL_TLSCleanup();
        if (driver)
            return DriverPtr(driver, DriverDeleter{true});
    }
    return DriverPtr(nullptr, DriverDeleter{});
}

std::string driverList(const std::vector<std::string>& drivers)
{
    std::string list;
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        const std::string& d = drivers[i];
        const std::string shown = d == "pulseaudio" ? "PulseAudio" : d == "alsa" ? "ALSA" : d == "sdl2" ? "SDL2" : d;
        if (i > 0)
            list += i + 1 == drivers.size() ? " and " : ", ";
        list += shown;
    }
    return list;
}

// FluidSynth hands a file its own loader rejects to libinstpatch, which
// complains about a file that is no bank at all on the terminal.
bool looksLikeBank(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && (head.endsWith("sfbk") || head.endsWith("DLS "));
}

std::string quoted(const QString& path)
{
    return "\"" + QDir::toNativeSeparators(path).toStdString() + "\"";
}

} // namespace

// Declared so that the members go in the order FluidSynth asks for: audio
// driver first, then player, synth and settings.
struct FluidEngine {
    std::unique_ptr<Gate> gate = std::make_unique<Gate>();
    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings;
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth;
    std::unique_ptr<fluid_player_t, PlayerDeleter> player;
    DriverPtr driver{nullptr, DriverDeleter{}};
};

namespace {

std::unique_ptr<FluidEngine> buildEngine(const FluidOptions& options)
{
    silenceLibraries();
    auto engine = std::make_unique<FluidEngine>();
    engine->settings.reset(new_fluid_settings());
    if (!engine->settings)
        throw EngineError{Failure::Synthesiser, {}};
    fluid_settings_t* settings = engine->settings.get();

    // Only the presets the tune asks for are read from the bank, so a large
    // bank that a user installed does not slow the start.
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setnum(settings, "synth.gain", kFluidGain);
    // A few voices sound at once in a background tune; fewer voices and no
    // chorus make the synthesiser quicker to build and lighter to run.
    fluid_settings_setint(settings, "synth.polyphony", 64);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    // Large periods keep the audio thread's wake-ups (and its CPU) low; two of
    // them keep what is still queued after a stop short (about 0.1 s).
    fluid_settings_setint(settings, "audio.period-size", 4096);
    fluid_settings_setint(settings, "audio.periods", 2);
    for (const auto& [name, value] : options.settings)
        fluid_settings_setstr(settings, name.c_str(), value.c_str());

    engine->synth.reset(new_fluid_synth(settings));
    if (!engine->synth)
        throw EngineError{Failure::Synthesiser, {}};

    std::string bank = options.soundFont;
    if (bank.empty()) {
        char* configured = nullptr;
        if (fluid_settings_dupstr(settings, "synth.default-soundfont", &configured) == FLUID_OK && configured)
            bank = configured;
        fluid_free(configured);
        if (bank.empty())
            throw EngineError{Failure::NoDefaultBank, {}};
    }
    if (!QFileInfo::exists(QString::fromStdString(bank)))
        throw EngineError{Failure::NoBank, bank};
    if (!looksLikeBank(bank) || fluid_synth_sfload(engine->synth.get(), bank.c_str(), 1) == FLUID_FAILED)
        throw EngineError{Failure::BadBank, bank};

    engine->player.reset(new_fluid_player(engine->synth.get()));
    if (!engine->player)
        throw EngineError{Failure::Synthesiser, {}};
    engine->gate->synth = engine->synth.get();
    fluid_player_set_playback_callback(engine->player.get(), passEvent, engine->gate.get());
    fluid_player_set_tick_callback(engine->player.get(), noteTick, engine->gate.get());

    // The player exists before the audio thread starts rendering the synth.
    if (!options.audioDrivers.empty()) {
        engine->driver = openAudioOutput(settings, engine->synth.get(), options.audioDrivers);
        if (!engine->driver)
            throw EngineError{Failure::AudioOutput, driverList(options.audioDrivers)};
    }
    return engine;
}

class FluidPreparation : public TMciPreparation {
public:
    explicit FluidPreparation(const FluidOptions& options)
        : m_engine(std::async(std::launch::async, [options] { return buildEngine(options); }))
    {
    }

    std::unique_ptr<FluidEngine> take() { return m_engine.get(); }

private:
    std::future<std::unique_ptr<FluidEngine>> m_engine;
};

} // namespace

TMidiSequencer::TMidiSequencer(std::unique_ptr<FluidEngine> engine, std::int64_t lengthTicks, FluidOptions options)
    : m_engine(std::move(engine)), m_length(lengthTicks), m_options(std::move(options))
{
    m_watch.setInterval(500);
    QObject::connect(&m_watch, &QTimer::timeout, &m_watch, [this] { watchOutput(); });
}

TMidiSequencer::~TMidiSequencer()
{
    m_watch.stop();
}

fluid_synth_t* TMidiSequencer::synth() const
{
    return m_engine->synth.get();
}

bool TMidiSequencer::hasAudioOutput() const
{
    return m_engine->driver != nullptr;
}

void TMidiSequencer::noticeEnd()
{
    if (m_playing && fluid_player_get_status(m_engine->player.get()) == FLUID_PLAYER_DONE) {
        std::lock_guard lock(m_engine->gate->mutex);
        m_engine->gate->open = false;
        m_playing = false;
        m_position = m_length;
    }
}

std::int64_t TMidiSequencer::Position()
{
    noticeEnd();
    if (m_playing)
        return std::clamp<std::int64_t>(m_engine->gate->tick.load(std::memory_order_relaxed), 0, m_length);
    return m_position;
}

bool TMidiSequencer::Play()
{
    noticeEnd();
    if (m_playing)
        return true;
    // Played from its end, a tune has nothing left to play.
    if (m_position >= m_length)
        return true;
    if (!ensureAudioOutput())
        return false;
    fluid_synth_reverb_on(m_engine->synth.get(), -1, 1);
    {
        std::lock_guard lock(m_engine->gate->mutex);
        m_engine->gate->open = true;
    }
    if (fluid_player_play(m_engine->player.get()) != FLUID_OK) {
        std::lock_guard lock(m_engine->gate->mutex);
        m_engine->gate->open = false;
        return false;
    }
    m_playing = true;
    m_quietChecks = 0;
    if (m_engine->driver && QCoreApplication::instance())
        m_watch.start();
    return true;
}

bool TMidiSequencer::Stop()
{
    noticeEnd();
    if (!m_playing)
        return true;
    {
        std::lock_guard lock(m_engine->gate->mutex);
        m_engine->gate->open = false;
    }
    fluid_player_stop(m_engine->player.get());
    // The player would only release the notes, and their tails would go on
    // sounding after the stop.
    fluid_synth_all_sounds_off(m_engine->synth.get(), -1);
    fluid_synth_reverb_on(m_engine->synth.get(), -1, 0);
    m_position = std::clamp<std::int64_t>(m_engine->gate->tick.load(std::memory_order_relaxed), 0, m_length);
    m_playing = false;
    return true;
}

bool TMidiSequencer::SeekToStart()
{
    noticeEnd();
    if (m_playing)
        Stop();
    if (fluid_player_seek(m_engine->player.get(), 0) != FLUID_OK)
        return false;
    m_engine->gate->tick.store(0, std::memory_order_relaxed);
    m_position = 0;
    return true;
}

bool TMidiSequencer::ensureAudioOutput()
{
    if (m_options.audioDrivers.empty() || m_engine->driver)
        return true;
    m_engine->driver = openAudioOutput(m_engine->settings.get(), m_engine->synth.get(), m_options.audioDrivers);
    return m_engine->driver != nullptr;
}

// Rendering silence still costs the audio thread some CPU, so once nothing
// sounds any more the output is closed; the next play opens it again.
void TMidiSequencer::watchOutput()
{
    noticeEnd();
    if (!m_engine->driver) {
        m_watch.stop();
        return;
    }
    if (m_playing || fluid_synth_get_active_voice_count(m_engine->synth.get()) > 0) {
        m_quietChecks = 0;
        return;
    }
    // Two seconds without a voice: the reverb has died away too.
    if (++m_quietChecks < 4)
        return;
    m_engine->driver.reset();
    m_watch.stop();
}

TMidiSequencerKind::TMidiSequencerKind(FluidOptions options) : m_options(std::move(options)) {}

std::unique_ptr<TMciPreparation> TMidiSequencerKind::Prepare()
{
    return std::make_unique<FluidPreparation>(m_options);
}

std::unique_ptr<TMciDevice> TMidiSequencerKind::Open(const QString& path, std::unique_ptr<TMciPreparation> prepared)
{
    const std::string file = quoted(path);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw EMCIDeviceError("Cannot open " + file + ": the file cannot be read: " + in.errorString().toStdString());
    const QByteArray data = in.readAll();
    if (in.error() != QFileDevice::NoError)
        throw EMCIDeviceError("Cannot open " + file + ": the file cannot be read: " + in.errorString().toStdString());
    const std::vector<std::uint8_t> bytes(data.begin(), data.end());

    MidiFileInfo info;
    try {
        info = parseMidiFile(bytes);
    } catch (const MidiFileError& e) {
        throw EMCIDeviceError("Cannot open " + file + ": " + e.what());
    }

    std::unique_ptr<FluidEngine> engine;
    try {
        auto* mine = dynamic_cast<FluidPreparation*>(prepared.get());
        engine = mine ? mine->take() : buildEngine(m_options);
    } catch (const EngineError& e) {
        switch (e.failure) {
        case Failure::Synthesiser:
            throw EMCIDeviceError("Cannot play " + file + ": the FluidSynth synthesiser could not be started");
        case Failure::NoDefaultBank:
            throw EMCIDeviceError("Cannot play " + file + ": no General MIDI sound bank is set up");
        case Failure::NoBank:
            throw EMCIDeviceError("Cannot play " + file + ": there is no sound bank at " + e.detail);
        case Failure::BadBank:
            throw EMCIDeviceError("Cannot play " + file + ": the sound bank " + e.detail + " could not be loaded");
        case Failure::AudioOutput:
            throw EMCIDeviceError("Cannot play " + file + ": no audio output could be opened; tried " + e.detail);
        }
        throw;
    }

    if (fluid_player_add_mem(engine->player.get(), bytes.data(), bytes.size()) != FLUID_OK)
        throw EMCIDeviceError("Unknown error code");
    return std::make_unique<TMidiSequencer>(std::move(engine), info.lengthTicks, m_options);
}
