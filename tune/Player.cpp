#include "tune/Player.h"

#include "tune/Tune.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <sstream>
#include <thread>

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// An error from a FluidSynth driver's thread that no rendering has followed
// for this long: the thread has ended (its output has gone). Its periods are
// about 0.1 s; an error it recovers from is followed by the next period.
constexpr auto kOutputGone = 200ms;
// Rendering silence still costs some CPU: an output that has sounded nothing
// for this long is closed, and the next play opens it.
constexpr auto kIdleOutput = 2s;
// While the tune plays without its output (the sound server gone, or
// restarting), the output is tried again this often.
constexpr auto kRetry = 1s;
// What the reverb still holds after a stop has died away within this time
// (FluidSynth's default room, at its loudest send).
constexpr int kTailSeconds = 2;
// FluidSynth's gain is 0.2 by default, which leaves a tune near -30 dBFS;
// this brings "muza.mid" on the package's bank to peaks near -6 dBFS.
constexpr double kFluidGain = 0.9;

std::string quoted(const std::string& text)
{
    return "\u201E" + text + "\u201D";
}

// The drivers tried as a sentence names them: "(próbowano PulseAudio i ALSA)".
std::string tried(const std::vector<std::string>& drivers)
{
    std::string list = " (próbowano ";
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        const std::string& d = drivers[i];
        list += i == 0 ? "" : i + 1 == drivers.size() ? " i " : ", ";
        list += d == "pulseaudio" ? "PulseAudio" : d == "alsa" ? "ALSA" : d;
    }
    return list + ")";
}

const std::string kNoOutput = "nie można otworzyć wyjścia dźwięku";
const std::string kNoAnswer =
    "serwer dźwięku nie odpowiedział w ciągu " + std::to_string(kOutputAnswer.count() / 1000) + " sekund";

// NAME=VALUE, set by the type FluidSynth gives the setting: a number only
// when all of VALUE is one of that type, within FluidSynth's range for it.
void set(fluid_settings_t* settings, const std::string& assignment)
{
    const std::string name = assignment.substr(0, assignment.find('='));
    const char* value = assignment.c_str() + name.size() + 1;
    const int type = fluid_settings_get_type(settings, name.c_str());
    bool taken = false;
    if (type == FLUID_NUM_TYPE || type == FLUID_INT_TYPE) {
        char* end = nullptr;
        double low = 0, high = 0, number = 0;
        int lowest = 0, highest = 0;
        if (type == FLUID_NUM_TYPE) {
            number = std::strtod(value, &end);
            fluid_settings_getnum_range(settings, name.c_str(), &low, &high);
        } else {
            number = static_cast<double>(std::strtoll(value, &end, 10));
            fluid_settings_getint_range(settings, name.c_str(), &lowest, &highest);
            low = lowest, high = highest;
        }
        // (No NaN is within a range.)
        taken = end != value && !*end && number >= low && number <= high
                && (type == FLUID_NUM_TYPE ? fluid_settings_setnum(settings, name.c_str(), number)
                                           : fluid_settings_setint(settings, name.c_str(), static_cast<int>(number)))
                       == FLUID_OK;
    } else if (type == FLUID_STR_TYPE) {
        taken = fluid_settings_setstr(settings, name.c_str(), value) == FLUID_OK;
    } else {
        throw Problem("FluidSynth nie ma ustawienia " + quoted(name));
    }
    if (!taken)
        throw Problem("FluidSynth nie przyjmuje ustawienia " + quoted(assignment));
}

} // namespace

// What FluidSynth says only in its log, watched while the player lives: its
// drivers end their thread when writing fails, and the bank's load takes a
// bank whose sample headers point past its sample data, plays nothing of
// those samples, and says so only in a warning.
struct LogWatch {
    LogWatch() { listen(heard, this); }
    ~LogWatch() { listen(nullptr, nullptr); }

    static void listen(fluid_log_function_t function, void* data)
    {
        for (int level = 0; level < LAST_LOG_LEVEL; ++level)
            fluid_set_log_function(level, function, data);
    }
    static void heard(int level, const char* message, void* data)
    {
        auto* self = static_cast<LogWatch*>(data);
        Clock::rep none = 0;
        if (level <= FLUID_ERR)
            self->errorAt.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
        if (level == FLUID_WARN && std::strstr(message, "invalid start/end file positions"))
            self->samplesOutside = true;
    }
    // An error that no rendered block has followed for a while: the
    // driver's thread has ended.
    bool outputGone() const
    {
        const Clock::rep at = errorAt.load();
        return at != 0 && Clock::now() - Clock::time_point(Clock::duration(at)) > kOutputGone;
    }

    std::atomic<Clock::rep> errorAt{0}; // 0: no error since the last block
    std::atomic<bool> samplesOutside{false};
};

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

Player::Player(const std::string& file, const std::string& bank, const std::string& drivers,
               const std::vector<std::string>& assignments)
    : m_log(std::make_unique<LogWatch>()), m_file(file), m_bank(bank)
{
    std::istringstream names(drivers);
    for (std::string driver; std::getline(names, driver, ',');)
        m_drivers.push_back(driver);
    fluid_settings_t* settings = m_settings.get();
    const std::pair<const char*, int> numbers[] = {
        // Of the bank only the samples of the presets the tune can choose
        // are loaded (loadBank), so a large bank does not slow the start.
        {"synth.dynamic-sample-loading", 1},
        // A few voices sound at once in a background tune; fewer voices and
        // no chorus make the synthesiser quicker to build and lighter to run.
        {"synth.polyphony", 64},
        {"synth.chorus.active", 0},
        // Large periods keep the output's wake-ups (and its CPU) low; two of
        // them are what it keeps queued.
        {"audio.period-size", 4096},
        {"audio.periods", 2},
    };
    for (const auto& [name, value] : numbers)
        fluid_settings_setint(settings, name, value);
    fluid_settings_setnum(settings, "synth.gain", kFluidGain);
    for (const std::string& assignment : assignments)
        set(settings, assignment);
    double rate = 44100;
    fluid_settings_getnum(settings, "synth.sample-rate", &rate);
    m_tailFrames = static_cast<int>(kTailSeconds * rate);
    // Whether the tune has anywhere to sound is told first: the window waits
    // for it, so that no output at all is told before it shows. The output
    // renders silence until the synthesiser is built (some 7 ms), and the
    // silence of a synthesiser without a bank while the bank loads.
    if (m_wake < 0)
        throw Problem("nie można uruchomić syntezatora FluidSynth");
    openFirstOutput();
    say("output");
    if (settings)
        m_synth.reset(new_fluid_synth(settings));
    if (m_synth)
        m_player.reset(new_fluid_player(m_synth.get()));
    if (!m_player)
        throw Problem("nie można uruchomić syntezatora FluidSynth");
    fluid_player_set_tick_callback(
        m_player.get(), [](void* data, int tick) { return static_cast<Player*>(data)->m_tick.store(tick), FLUID_OK; },
        this);
    m_built.store(true);
}

bool Player::open()
{
    // The window's process writes the tune into the file before it says so.
    for (char buffer[512]; m_input.find('\n') == std::string::npos;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_input.append(buffer, static_cast<std::size_t>(n));
    }
    m_input.erase(0, m_input.find('\n') + 1);
    std::vector<std::uint8_t> midi;
    std::bitset<128> programs;
    try {
        midi = readTuneFile(m_file);
        m_length = parseMidiFile(midi, &programs);
    } catch (const TuneError& e) {
        throw Problem(e.what());
    }
    if (fluid_player_add_mem(m_player.get(), midi.data(), midi.size()) != FLUID_OK)
        throw Problem("odtwarzacz MIDI biblioteki FluidSynth odrzucił melodię");
    // The bank loads on a thread of lower priority, which the output's thread
    // does not inherit: it gives way to the window and its user.
    std::exception_ptr failure;
    std::thread([&] {
        try {
            setpriority(PRIO_PROCESS, 0, 10); // on Linux, of this thread alone
            loadBank(m_bank, programs);
        } catch (...) {
            failure = std::current_exception();
        }
    }).join();
    if (failure)
        std::rethrow_exception(failure);
    // "output" came once the server took the connection; its stream has
    // had the bank's load to open.
    if (m_pulse && !m_pulse->waitUntil(true))
        throw Problem((m_pulse->late() ? kNoAnswer : kNoOutput) + tried({m_driver}));
    say("ready");
    return true;
}

Player::~Player()
{
    closeOutput();
    ::close(m_wake);
}

// FluidSynth's own load judges the bank. With dynamic sample loading a preset
// reads its samples when a channel chooses it, which would be in the audio
// callback; so every preset the tune can choose is pinned (its samples read
// now, and kept): those of its programs in every bank, so that bank selects
// and FluidSynth's fallbacks find theirs loaded, and of program 0, which
// channels the tune leaves alone keep (the drum kit included).
void Player::loadBank(const std::string& bank, std::bitset<128> programs)
{
    fluid_synth_t* synth = m_synth.get();
    const int id = fluid_synth_sfload(synth, bank.c_str(), 1);
    fluid_sfont_t* font = id == FLUID_FAILED ? nullptr : fluid_synth_get_sfont_by_id(synth, id);
    if (!font)
        throw Problem("FluidSynth nie może wczytać banku brzmień " + quoted(bank));
    if (m_log->samplesOutside)
        throw Problem("bank brzmień " + quoted(bank) + " jest uszkodzony: jego próbki wskazują poza dane próbek");
    programs.set(0);
    fluid_sfont_iteration_start(font);
    while (fluid_preset_t* preset = fluid_sfont_iteration_next(font)) {
        if (const int number = fluid_preset_get_num(preset); programs[number & 127])
            fluid_synth_pin_preset(synth, id, fluid_preset_get_banknum(preset), number);
    }
}

// The first output that opens; for PulseAudio, once its server has taken the
// connection (libpulse found it: its stream follows while the bank loads).
// The PulseAudio output gives up on a server that does not answer by itself,
// and so does the player: the server is there and hangs, and the outputs
// after it (ALSA's default is often PulseAudio's plugin) would only wait on
// it again. FluidSynth's drivers may wait for ever, so each is announced as
// the problem should "output" not follow in time.
void Player::openFirstOutput()
{
    std::vector<std::string> tryingNow;
    for (const std::string& driver : m_drivers) {
        tryingNow.push_back(driver);
        if (driver != "pulseaudio")
            say("wait " + kNoAnswer + tried(tryingNow));
        if ((m_pulse || openOutput(driver)) && (!m_pulse || m_pulse->waitUntil(false))) {
            m_driver = driver;
            return;
        }
        if (m_pulse && m_pulse->late())
            throw Problem(kNoAnswer + tried(tryingNow));
        closeOutput();
    }
    if (!m_drivers.empty())
        throw Problem(kNoOutput + tried(m_drivers));
}

int Player::renderBlock(void* data, int frames, int nfx, float* fx[], int nout, float* out[])
{
    auto* self = static_cast<Player*>(data);
    if (!self->m_built.load()) {
        for (int i = 0; i < nout + nfx; ++i)
            std::fill_n(i < nout ? out[i] : fx[i - nout], frames, 0.0f);
        return FLUID_OK;
    }
    fluid_synth_t* synth = self->m_synth.get();
    const auto process = [&] {
        // fluid_synth_process adds to what the buffers hold; an output
        // without buffers for the effects gets the reverb mixed in.
        for (int i = 0; i < nout + nfx; ++i)
            std::fill_n(i < nout ? out[i] : fx[i - nout], frames, 0.0f);
        return nfx > 0 ? fluid_synth_process(synth, frames, nfx, fx, nout, out)
                       : fluid_synth_process(synth, frames, nout, out, nout, out);
    };
    // A stop silences at once. What the reverb still holds of the stopped
    // notes (FluidSynth has no call that empties it alone) is rendered here,
    // where nobody hears it, with the tune at rest: the next play starts
    // from silence.
    fluid_player_t* player = self->m_player.get();
    if (const unsigned stops = self->m_stops.load(); stops != self->m_stopsSeen) {
        self->m_stopsSeen = stops;
        fluid_player_stop(player);
        self->m_playing = false;
        fluid_synth_all_sounds_off(synth, -1);
        for (int done = 0; frames > 0 && done < self->m_tailFrames; done += frames)
            process();
    }
    if (const unsigned rewinds = self->m_rewinds.load(); rewinds != self->m_rewindsSeen)
        self->m_rewindsSeen = rewinds, fluid_player_seek(player, 0);
    if (const bool wanted = self->m_wanted.load(); wanted != self->m_playing)
        self->m_playing = wanted, wanted ? fluid_player_play(player) : fluid_player_stop(player);
    const int result = process();
    // At the end of a file FluidSynth's player lets the pedals up, but a note
    // whose note-off the file lacks sounds on, and the player goes on playing
    // while anything sounds. So the end releases every note as the last
    // events are sent, and is told.
    if (!self->m_endReleased.load() && self->m_tick.load() >= self->m_length) {
        self->m_endReleased.store(true);
        fluid_synth_all_notes_off(synth, -1);
        [[maybe_unused]] const int told = eventfd_write(self->m_wake, 1);
    }
    self->m_log->errorAt.store(0);
    return result;
}

bool Player::openOutput(const std::string& driver)
{
    m_log->errorAt.store(0);
    if (driver == "pulseaudio")
        m_pulse = std::make_unique<PulseOutput>(m_settings.get(), renderBlock, this, m_wake);
    else if (fluid_settings_setstr(m_settings.get(), "audio.driver", driver.c_str()) == FLUID_OK)
        m_driverOutput.reset(new_fluid_audio_driver2(m_settings.get(), renderBlock, this));
    if (!(m_pulse ? !m_pulse->lost() : m_driverOutput != nullptr))
        closeOutput();
    return outputOpen();
}

// The tune at rest where it is; a stop also silences what sounds.
void Player::stop(bool silence)
{
    if (silence)
        m_stops.fetch_add(1);
    m_wanted.store(false);
    if (silence && m_pulse)
        m_pulse->flush();
    m_running = false;
}

// What still sounds after the end dies away by itself, while FluidSynth's
// player stays busy.
void Player::seeToTheEnd()
{
    if (m_running && m_tick.load() >= m_length) {
        stop(false);
        say("end " + std::to_string(m_tick.load()));
    }
}

void Player::perform(const std::string& command)
{
    if (command == "play") {
        // An output that does not open now is tried again while the tune
        // plays.
        if (!m_running && !m_drivers.empty() && !outputOpen())
            openOutput(m_driver);
        if (!m_running) {
            m_endReleased.store(false);
            m_wanted.store(m_running = true);
            if (m_pulse)
                m_pulse->flush();
        }
    } else if (command == "stop" || command == "rewind") {
        stop(true);
        if (command == "rewind")
            m_rewinds.fetch_add(1), m_tick.store(0);
    } else if (command.starts_with("render ") && m_drivers.empty()) {
        const int n = std::clamp(std::atoi(command.c_str() + 7), 0, 1 << 20);
        std::vector<float> frames(2 * static_cast<std::size_t>(n));
        float* out[] = {frames.data(), frames.data() + n};
        renderBlock(this, n, 0, nullptr, 2, out);
        const std::string name = textSetting(m_settings.get(), "audio.file.name");
        if (std::FILE* file = name.empty() ? nullptr : std::fopen(name.c_str(), "wb")) {
            if (n > 0) // (no buffer to hand fwrite else)
                std::fwrite(frames.data(), sizeof(float), frames.size(), file);
            std::fclose(file);
        }
    } else {
        return say("unknown " + command);
    }
    seeToTheEnd();
    say("done " + std::to_string(m_tick.load()) + (m_running ? " 1" : " 0"));
}

void Player::run()
{
    std::string& input = m_input;
    const auto performAll = [&] {
        for (std::size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1))
            perform(input.substr(0, end));
    };
    performAll(); // what came with the first line
    Clock::time_point lastSound = Clock::now(), retryAt = lastSound;
    for (char buffer[512];;) {
        // Awake only when told, but now and then for FluidSynth's drivers and
        // an output that dies away, and once a second for a lost output
        // while the tune plays.
        int timeout = -1;
        if (m_driverOutput || (outputOpen() && !m_running))
            timeout = 100;
        else if (m_running && !outputOpen() && !m_drivers.empty())
            timeout = static_cast<int>(std::clamp<std::int64_t>((retryAt - Clock::now()) / 1ms, 0, 1000));
        pollfd fds[] = {{STDIN_FILENO, POLLIN, 0}, {m_wake, POLLIN, 0}};
        const int ready = poll(fds, 2, timeout);
        const Clock::time_point now = Clock::now();
        if (m_running)
            lastSound = now;
        eventfd_t told = 0;
        if (ready > 0 && fds[1].revents)
            eventfd_read(m_wake, &told);
        if (ready > 0 && fds[0].revents) {
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                return;
            input.append(buffer, static_cast<std::size_t>(n));
            performAll();
        }
        seeToTheEnd();
        if ((m_pulse && m_pulse->lost()) || (m_driverOutput && m_log->outputGone()))
            closeOutput(), retryAt = now + kRetry;
        if (outputOpen() && (m_running || fluid_synth_get_active_voice_count(m_synth.get()) > 0))
            lastSound = now;
        if (outputOpen() && now - lastSound > kIdleOutput)
            closeOutput();
        if (m_running && !outputOpen() && !m_drivers.empty() && now >= retryAt)
            openOutput(m_driver), retryAt = now + kRetry;
    }
}
