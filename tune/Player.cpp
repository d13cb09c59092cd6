// tarvik-tune: plays one MIDI file on FluidSynth for Tarvik. tune/Tune.h
// says how it is started and what it is told and answers.

#include "tune/Tune.h"

#include <fluidsynth.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <tuple>
#include <thread>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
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
// FluidSynth's gain is 0.2 by default, which leaves a tune near -30 dBFS;
// this brings "muza.mid" on the default bank to peaks near -6 dBFS.
constexpr double kFluidGain = 0.9;

struct Problem : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <auto Delete>
struct Deleter {
    void operator()(auto* handle) const { Delete(handle); }
};
template <class T, auto Delete>
using Owned = std::unique_ptr<T, Deleter<Delete>>;

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string quoted(const std::string& text)
{
    return "\u201E" + text + "\u201D";
}

// A string setting; "default" (FluidSynth's word for none) is empty.
std::string text(fluid_settings_t* settings, const char* name)
{
    char* value = nullptr;
    fluid_settings_dupstr(settings, name, &value);
    const std::string out = value && std::strcmp(value, "default") != 0 ? value : "";
    fluid_free(value);
    return out;
}

// NAME=VALUE, set by the type FluidSynth gives the setting.
void set(fluid_settings_t* settings, const std::string& assignment)
{
    const std::string name = assignment.substr(0, assignment.find('='));
    const char* value = assignment.c_str() + name.size() + 1;
    char* end = nullptr;
    bool taken = false;
    const int type = fluid_settings_get_type(settings, name.c_str());
    if (type == FLUID_NUM_TYPE)
        taken = fluid_settings_setnum(settings, name.c_str(), std::strtod(value, &end)) == FLUID_OK;
    else if (type == FLUID_INT_TYPE)
        taken = fluid_settings_setint(settings, name.c_str(), static_cast<int>(std::strtol(value, &end, 10))) == FLUID_OK;
    else if (type == FLUID_STR_TYPE)
        taken = fluid_settings_setstr(settings, name.c_str(), value) == FLUID_OK;
    else
        throw Problem("FluidSynth nie ma ustawienia " + quoted(name));
    if (!taken || (end && (end == value || *end)))
        throw Problem("FluidSynth nie przyjmuje ustawienia " + quoted(assignment));
}

// What FluidSynth says only in its log, watched while the player lives: its
// drivers end their thread when writing fails, and the bank's load takes a
// bank whose sample headers point past its sample data, plays nothing of
// those samples, and says so only in a warning.
struct LogWatch {
    LogWatch() { listen(heard, this); }
    ~LogWatch() { listen(nullptr, nullptr); }
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;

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
    bool outputGone() const
    {
        const Clock::rep at = errorAt.load();
        return at != 0 && Clock::now() - Clock::time_point(Clock::duration(at)) > kOutputGone;
    }

    std::atomic<Clock::rep> errorAt{0}; // 0: no error since the last block
    std::atomic<bool> samplesOutside{false};
};

// The player's own PulseAudio output, a connection a lifetime. FluidSynth's
// driver writes through libpulse's blocking calls, which wake its threads
// several times a period; this one renders a period when the server asks for
// one, and neither connecting nor failing ever holds up the commands.
class PulseOutput {
public:
    PulseOutput(fluid_settings_t* settings, fluid_audio_func_t render, void* data, int wake)
        : m_render(render), m_data(data), m_wake(wake)
    {
        double rate = 44100;
        int period = 4096, periods = 2;
        fluid_settings_getnum(settings, "synth.sample-rate", &rate);
        fluid_settings_getint(settings, "audio.period-size", &period);
        fluid_settings_getint(settings, "audio.periods", &periods);
        m_left.resize(static_cast<std::size_t>(period));
        m_right.resize(m_left.size());
        m_spec = {PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(rate), 2};
        // The server asks for a period once one has played.
        const auto bytes = static_cast<std::uint32_t>(period * 8);
        m_attributes = {std::uint32_t(-1), bytes * static_cast<std::uint32_t>(periods), std::uint32_t(-1), bytes,
                        std::uint32_t(-1)};
        m_device = text(settings, "audio.pulseaudio.device");
        const std::string server = text(settings, "audio.pulseaudio.server");
        const std::string role = text(settings, "audio.pulseaudio.media-role");
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "tarvik");
        if (!role.empty())
            pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, role.c_str());
        if (m_loop)
            m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), "Tarvik", properties);
        pa_proplist_free(properties);
        if (m_context)
            pa_context_set_state_callback(m_context, contextChanged, this);
        // A server that takes the connection and never answers.
        if (m_context)
            pa_context_rttime_new(m_context, pa_rtclock_now() + kOutputAnswer.count() * PA_USEC_PER_MSEC, answerLate, this);
        if (!m_context || pa_context_connect(m_context, server.empty() ? nullptr : server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
            || pa_threaded_mainloop_start(m_loop) < 0)
            lose();
    }
    // Nothing here waits on the server: the loop's thread ends, and the
    // connection is closed under it.
    ~PulseOutput()
    {
        if (m_loop)
            pa_threaded_mainloop_stop(m_loop);
        if (m_stream)
            pa_stream_disconnect(m_stream), pa_stream_unref(m_stream);
        if (m_context)
            pa_context_disconnect(m_context), pa_context_unref(m_context);
        if (m_loop)
            pa_threaded_mainloop_free(m_loop);
    }
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // Until the stream plays, or the output has failed or not answered.
    bool waitUntilPlaying()
    {
        pa_threaded_mainloop_lock(m_loop);
        while (!m_playing && !m_lost)
            pa_threaded_mainloop_wait(m_loop);
        pa_threaded_mainloop_unlock(m_loop);
        return !m_lost;
    }
    bool lost() const { return m_lost; }
    bool late() const { return m_late; }
    // What the server holds of the stream is dropped: a stop is silent at
    // once, and what is rendered next is heard at once.
    void flush()
    {
        pa_threaded_mainloop_lock(m_loop);
        if (m_playing && !m_lost)
            pa_operation_unref(pa_stream_flush(m_stream, nullptr, nullptr));
        pa_threaded_mainloop_unlock(m_loop);
    }

private:
    void lose()
    {
        m_lost = true;
        if (m_loop)
            pa_threaded_mainloop_signal(m_loop, 0);
        [[maybe_unused]] const int told = eventfd_write(m_wake, 1);
    }
    static void answerLate(pa_mainloop_api*, pa_time_event*, const timeval*, void* data)
    {
        auto* self = static_cast<PulseOutput*>(data);
        if (!self->m_playing)
            self->m_late = true, self->lose();
    }
    static void contextChanged(pa_context* context, void* data)
    {
        auto* self = static_cast<PulseOutput*>(data);
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
            return self->lose();
        if (state != PA_CONTEXT_READY)
            return;
        if (!(self->m_stream = pa_stream_new(context, "melodia", &self->m_spec, nullptr)))
            return self->lose();
        pa_stream_set_state_callback(self->m_stream, streamChanged, self);
        pa_stream_set_write_callback(self->m_stream, writable, self);
        if (pa_stream_connect_playback(self->m_stream, self->m_device.empty() ? nullptr : self->m_device.c_str(),
                                       &self->m_attributes, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
            self->lose();
    }
    static void streamChanged(pa_stream* stream, void* data)
    {
        auto* self = static_cast<PulseOutput*>(data);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            return self->lose();
        self->m_playing = state == PA_STREAM_READY;
        pa_threaded_mainloop_signal(self->m_loop, 0);
    }
    static void writable(pa_stream* stream, std::size_t bytes, void* data)
    {
        auto* self = static_cast<PulseOutput*>(data);
        float* out[] = {self->m_left.data(), self->m_right.data()};
        while (bytes >= 8) {
            void* buffer = nullptr;
            std::size_t size = std::min(bytes, self->m_left.size() * 8);
            if (pa_stream_begin_write(stream, &buffer, &size) < 0 || size < 8)
                return;
            const std::size_t frames = std::min(size, bytes) / 8;
            self->m_render(self->m_data, static_cast<int>(frames), 0, nullptr, 2, out);
            for (std::size_t i = 0; i < frames; ++i) {
                static_cast<float*>(buffer)[2 * i] = self->m_left[i];
                static_cast<float*>(buffer)[2 * i + 1] = self->m_right[i];
            }
            pa_stream_write(stream, buffer, frames * 8, nullptr, 0, PA_SEEK_RELATIVE);
            bytes -= frames * 8;
        }
    }

    fluid_audio_func_t m_render;
    void* m_data;
    int m_wake;
    pa_threaded_mainloop* m_loop = pa_threaded_mainloop_new();
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    pa_sample_spec m_spec{};
    pa_buffer_attr m_attributes{};
    std::string m_device;
    std::vector<float> m_left, m_right;
    bool m_playing = false; // under the loop's lock
    std::atomic<bool> m_lost{false}, m_late{false};
};

// The sound bank as FluidSynth is given it: a SoundFont bank's presets of
// the programs the tune chooses (in every bank, so that FluidSynth's
// fallbacks find what they would), with the instruments they use, and the
// rest of the file as it is. FluidSynth builds its presets, instruments and
// zones from all it reads (some 5 MB for the system's bank); a tune uses a
// few. What does not read as a bank whose indices hold together is given
// whole, for FluidSynth's own load to judge. FluidSynth's file callbacks
// take no data: hence the one bank of the process.
struct PartialBank {
    std::string path;
    std::vector<std::uint8_t> presets; // the new "pdta" list, whole
    std::uint64_t at = 0;              // where it stands, as the old one did
} g_bank;

unsigned u16(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8);
}

std::uint32_t u32(const std::uint8_t* p)
{
    return u16(p) | (std::uint32_t(u16(p + 2)) << 16);
}

void put(std::uint8_t* p, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The records of a "pdta" list (from its type on) with the presets of other
// programs left out; empty where its indices do not hold together. Its nine
// parts: preset headers, their zones, modulators and generators, then the
// same for instruments, then the samples (kept whole).
std::vector<std::uint8_t> presetsOf(std::span<const std::uint8_t> list, std::bitset<128> programs)
{
    constexpr std::size_t kSize[] = {38, 4, 10, 4, 22, 4, 10, 4, 46};
    const char kTags[] = "phdrpbagpmodpgeninstibagimodigenshdr";
    std::span<const std::uint8_t> in[9];
    std::vector<std::uint8_t> out[9];
    for (std::size_t i = 0, at = 4; i < 9; ++i, at += 8 + in[i - 1].size()) {
        const std::uint32_t size = at + 8 <= list.size() ? u32(list.data() + at + 4) : 0;
        if (size == 0 || size > list.size() - at - 8 || size % kSize[i] || std::memcmp(list.data() + at, kTags + 4 * i, 4))
            return {};
        in[i] = list.subspan(at + 8, size);
    }
    const auto count = [&](int i) { return in[i].size() / kSize[i]; };
    const auto record = [&](int i, std::size_t n) { return in[i].data() + n * kSize[i]; };
    // Indices that only rise and whose last counts the records they index,
    // as FluidSynth's load asks of the whole bank: a bank it would refuse is
    // given to it whole.
    for (const auto& [part, at, indexed] : {std::tuple{0, 24, 1}, {1, 0, 3}, {1, 2, 2}, {4, 20, 5}, {5, 0, 7}, {5, 2, 6}}) {
        for (std::size_t n = 0; n + 1 < count(part); ++n) {
            if (u16(record(part, n) + at) > u16(record(part, n + 1) + at))
                return {};
        }
        if (u16(record(part, count(part) - 1) + at) + 1 != count(indexed))
            return {};
    }
    const auto copy = [&](int i, std::size_t n) {
        out[i].insert(out[i].end(), record(i, n), record(i, n) + kSize[i]);
        return out[i].data() + out[i].size() - kSize[i];
    };
    std::vector<int> renumbered(count(4), -1);
    std::vector<std::size_t> instruments;
    // Header n of part `header` with its zones, their own records in the
    // three parts after it; in a preset's, the instrument generator (41)
    // renumbered.
    const auto zones = [&](int header, std::size_t n, std::size_t indexAt) {
        const int bag = header + 1, mod = header + 2, gen = header + 3;
        const std::size_t first = u16(record(header, n) + indexAt), last = u16(record(header, n + 1) + indexAt);
        put(copy(header, n) + indexAt, static_cast<std::uint32_t>(out[bag].size() / 4), 2);
        for (std::size_t b = first; b < last; ++b) {
            std::uint8_t* zone = copy(bag, b);
            put(zone, static_cast<std::uint32_t>(out[gen].size() / 4), 2);
            put(zone + 2, static_cast<std::uint32_t>(out[mod].size() / 10), 2);
            for (std::size_t g = u16(record(bag, b)); g < u16(record(bag, b + 1)); ++g) {
                std::uint8_t* generator = copy(gen, g);
                const std::size_t instrument = u16(generator + 2);
                if (header != 0 || u16(generator) != 41)
                    continue;
                if (instrument + 1 >= count(4))
                    return false;
                if (renumbered[instrument] < 0)
                    renumbered[instrument] = static_cast<int>(instruments.size()), instruments.push_back(instrument);
                put(generator + 2, static_cast<std::uint32_t>(renumbered[instrument]), 2);
            }
            for (std::size_t m = u16(record(bag, b) + 2); m < u16(record(bag, b + 1) + 2); ++m)
                copy(mod, m);
        }
        return true;
    };
    programs.set(0); // every channel's until the tune chooses
    for (std::size_t p = 0; p + 1 < count(0); ++p) {
        if (programs[u16(record(0, p) + 20) & 127] && !zones(0, p, 24))
            return {};
    }
    for (std::size_t k = 0; k < instruments.size(); ++k) {
        if (!zones(4, instruments[k], 20))
            return {};
    }
    // The terminal records, pointing past the last.
    for (const auto& [header, indexAt] : {std::pair{0, 24}, std::pair{4, 20}}) {
        put(copy(header, count(header) - 1) + indexAt, static_cast<std::uint32_t>(out[header + 1].size() / 4), 2);
        std::uint8_t* zone = copy(header + 1, count(header + 1) - 1);
        put(zone, static_cast<std::uint32_t>(out[header + 3].size() / 4), 2);
        put(zone + 2, static_cast<std::uint32_t>(out[header + 2].size() / 10), 2);
        copy(header + 2, count(header + 2) - 1), copy(header + 3, count(header + 3) - 1);
    }
    out[8].assign(in[8].begin(), in[8].end());
    std::vector<std::uint8_t> presets{'p', 'd', 't', 'a'};
    for (std::size_t i = 0; i < 9; ++i) {
        presets.insert(presets.end(), kTags + 4 * i, kTags + 4 * i + 4);
        presets.resize(presets.size() + 4);
        put(presets.data() + presets.size() - 4, static_cast<std::uint32_t>(out[i].size()), 4);
        presets.insert(presets.end(), out[i].begin(), out[i].end());
    }
    return presets;
}

// Finds the bank's "pdta" list among the RIFF file's chunks, and what it
// becomes for these programs.
void choosePresets(const std::string& path, const std::bitset<128>& programs)
{
    g_bank = {path, {}, 0};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::uint8_t head[12];
    for (std::uint64_t at = 12; fd >= 0 && ::pread(fd, head, 12, at) == 12; at += 8 + ((u32(head + 4) + 1) & ~1u)) {
        if (std::memcmp(head, "LIST", 4) != 0 || std::memcmp(head + 8, "pdta", 4) != 0)
            continue;
        std::vector<std::uint8_t> list(u32(head + 4));
        if (::pread(fd, list.data(), list.size(), at + 8) == ssize_t(list.size()))
            g_bank.presets = presetsOf(list, programs);
        if (!g_bank.presets.empty()) {
            g_bank.presets.insert(g_bank.presets.begin(), {'L', 'I', 'S', 'T', 0, 0, 0, 0});
            put(g_bank.presets.data() + 4, static_cast<std::uint32_t>(g_bank.presets.size() - 8), 4);
            g_bank.at = at;
        }
        break;
    }
    if (fd >= 0)
        ::close(fd);
}

// The bank's file as FluidSynth reads it: up to the "pdta" list as it is on
// the disk, but for the RIFF chunk's size, then the list made for the tune.
struct BankFile {
    int fd;
    std::uint64_t size;
    bool partial;
    std::uint64_t pos = 0;
};

void* openBank(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    const off_t end = fd >= 0 ? ::lseek(fd, 0, SEEK_END) : -1;
    if (end < 0)
        return fd >= 0 ? ::close(fd), nullptr : nullptr;
    const bool partial = path == g_bank.path && !g_bank.presets.empty();
    return new BankFile{fd, partial ? g_bank.at + g_bank.presets.size() : std::uint64_t(end), partial};
}

int readBank(void* buffer, fluid_long_long_t count, void* handle)
{
    auto* file = static_cast<BankFile*>(handle);
    auto* out = static_cast<std::uint8_t*>(buffer);
    const auto n = static_cast<std::uint64_t>(count);
    if (count < 0 || file->pos + n > file->size)
        return FLUID_FAILED;
    const std::uint64_t onDisk = file->partial ? std::min(n, file->pos < g_bank.at ? g_bank.at - file->pos : 0) : n;
    if (::pread(file->fd, out, onDisk, static_cast<off_t>(file->pos)) != ssize_t(onDisk))
        return FLUID_FAILED;
    if (file->partial) {
        std::memcpy(out + onDisk, g_bank.presets.data() + (file->pos + onDisk - g_bank.at), n - onDisk);
        std::uint8_t riff[4];
        put(riff, static_cast<std::uint32_t>(file->size - 8), 4);
        for (std::uint64_t i = std::max<std::uint64_t>(file->pos, 4); i < std::min<std::uint64_t>(file->pos + n, 8); ++i)
            out[i - file->pos] = riff[i - 4];
    }
    file->pos += n;
    return FLUID_OK;
}

int seekBank(void* handle, fluid_long_long_t offset, int origin)
{
    auto* file = static_cast<BankFile*>(handle);
    const fluid_long_long_t to = offset + (origin == SEEK_CUR ? fluid_long_long_t(file->pos)
                                           : origin == SEEK_END ? fluid_long_long_t(file->size) : 0);
    if (to < 0 || std::uint64_t(to) > file->size)
        return FLUID_FAILED;
    file->pos = static_cast<std::uint64_t>(to);
    return FLUID_OK;
}

fluid_long_long_t tellBank(void* handle)
{
    return static_cast<fluid_long_long_t>(static_cast<BankFile*>(handle)->pos);
}

int closeBank(void* handle)
{
    auto* file = static_cast<BankFile*>(handle);
    ::close(file->fd);
    delete file;
    return FLUID_OK;
}

// What the start used and playing does not: the heap the bank's load left
// free, and the code pages of the libraries it touched (FluidSynth links
// some forty; loading them reads their tables, and the system reads ahead
// around each page). Code pages are never written, so dropping them loses
// nothing: what playing runs is read again as it runs.
void giveBackTheStart()
{
    malloc_trim(0);
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    unsigned long from = 0, to = 0;
    char permissions[5] = {};
    for (char line[4096]; maps && std::fgets(line, sizeof line, maps);) {
        if (std::sscanf(line, "%lx-%lx %4s", &from, &to, permissions) == 3 && permissions[2] == 'x' && std::strchr(line, '/'))
            madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    }
    if (maps)
        std::fclose(maps);
}

// The tune on its synthesiser and its output. The members go in the order
// FluidSynth wants: the output, the MIDI player, the synthesiser, the
// settings; the log is watched until the last of them has gone.
class Player {
public:
    Player(const char* file, const std::string& bank, const std::string& drivers,
           const std::vector<std::string>& assignments);
    ~Player() { closeOutput(), ::close(m_wake); }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    void run(); // until the input closes

private:
    static int renderBlock(void* data, int frames, int nfx, float* fx[], int nout, float* out[]);
    bool openOutput(const std::string& driver);
    bool outputOpen() const { return m_pulse || m_driverOutput; }
    void closeOutput() { m_pulse.reset(), m_driverOutput.reset(); }
    void stopPlayer(bool silence);
    void seeToTheEnd();
    void perform(const std::string& command);

    LogWatch m_log;
    std::vector<std::string> m_drivers; // none: the tune is rendered when asked
    std::string m_driver;               // the one that opened at the start
    // Told by the outputs' threads of the tune's end and of a lost output.
    int m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::int64_t m_length = 0;
    bool m_running = false;
    // Shared with the thread that renders. A stop closes the gate and counts
    // itself; the renderer then silences the synthesiser before its next
    // block, after the last event that the player sent through the open gate.
    std::atomic<bool> m_gateOpen{false}, m_endReleased{true};
    std::atomic<unsigned> m_stops{0};
    std::atomic<int> m_tick{0};
    unsigned m_stopsSeen = 0; // the renderer's own
    bool m_reverbOff = false;

    Owned<fluid_settings_t, delete_fluid_settings> m_settings{new_fluid_settings()};
    Owned<fluid_synth_t, delete_fluid_synth> m_synth;
    Owned<fluid_player_t, delete_fluid_player> m_player;
    Owned<fluid_audio_driver_t, delete_fluid_audio_driver> m_driverOutput; // any but PulseAudio
    std::unique_ptr<PulseOutput> m_pulse;
};

int Player::renderBlock(void* data, int frames, int nfx, float* fx[], int nout, float* out[])
{
    auto* self = static_cast<Player*>(data);
    fluid_synth_t* synth = self->m_synth.get();
    // fluid_synth_process adds to what the buffers hold.
    for (int i = 0; i < nout + nfx; ++i)
        std::fill_n(i < nout ? out[i] : fx[i - nout], frames, 0.0f);
    // A stop silences at once: no release, no reverb left ringing.
    if (const unsigned stops = self->m_stops.load(); stops != self->m_stopsSeen) {
        self->m_stopsSeen = stops;
        fluid_synth_all_sounds_off(synth, -1);
        fluid_synth_reverb_on(synth, -1, 0);
        self->m_reverbOff = true;
    }
    if (self->m_reverbOff && self->m_gateOpen.load()) {
        fluid_synth_reverb_on(synth, -1, 1);
        self->m_reverbOff = false;
    }
    // An output without buffers for the effects gets the reverb mixed in.
    const int result = nfx > 0 ? fluid_synth_process(synth, frames, nfx, fx, nout, out)
                               : fluid_synth_process(synth, frames, nout, out, nout, out);
    // At the end of a file FluidSynth's player releases nothing, and it goes
    // on playing while anything sounds: a note whose note-off the file lacks
    // would sound for ever. So the end releases every note, held by a pedal
    // or not, as the last events are sent, and is told.
    if (!self->m_endReleased.load() && self->m_tick.load() >= self->m_length) {
        self->m_endReleased.store(true);
        for (int channel = 0; channel < fluid_synth_count_midi_channels(synth); ++channel) {
            fluid_synth_cc(synth, channel, 64, 0); // sustain
            fluid_synth_cc(synth, channel, 66, 0); // sostenuto
        }
        fluid_synth_all_notes_off(synth, -1);
        [[maybe_unused]] const int told = eventfd_write(self->m_wake, 1);
    }
    self->m_log.errorAt.store(0);
    return result;
}

bool Player::openOutput(const std::string& driver)
{
    m_log.errorAt.store(0);
    if (driver == "pulseaudio")
        m_pulse = std::make_unique<PulseOutput>(m_settings.get(), renderBlock, this, m_wake);
    else if (fluid_settings_setstr(m_settings.get(), "audio.driver", driver.c_str()) == FLUID_OK)
        m_driverOutput.reset(new_fluid_audio_driver2(m_settings.get(), renderBlock, this));
    if (!(m_pulse ? !m_pulse->lost() : m_driverOutput != nullptr))
        closeOutput();
    return outputOpen();
}

// Everything up to the tune ready to sound, or the problem that stops it.
Player::Player(const char* file, const std::string& bank, const std::string& drivers,
               const std::vector<std::string>& assignments)
{
    std::istringstream names(drivers);
    for (std::string driver; std::getline(names, driver, ',');)
        m_drivers.push_back(driver);
    std::vector<std::uint8_t> midi;
    std::bitset<128> programs;
    try {
        midi = readTuneFile(file);
        m_length = parseMidiFile(midi, &programs);
    } catch (const TuneError& e) {
        throw Problem(e.what());
    }
    fluid_settings_t* settings = m_settings.get();
    const std::pair<const char*, int> numbers[] = {
        // Only the presets the tune asks for are read from the bank, so a
        // large bank that a user installed does not slow the start.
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
    if (m_wake >= 0 && settings)
        m_synth.reset(new_fluid_synth(settings));
    if (m_synth)
        m_player.reset(new_fluid_player(m_synth.get()));
    if (!m_player)
        throw Problem("nie można uruchomić syntezatora FluidSynth");
    fluid_player_set_playback_callback(
        m_player.get(),
        [](void* data, fluid_midi_event_t* event) {
            auto* self = static_cast<Player*>(data);
            return self->m_gateOpen.load() ? fluid_synth_handle_midi_event(self->m_synth.get(), event) : FLUID_OK;
        },
        this);
    fluid_player_set_tick_callback(
        m_player.get(), [](void* data, int tick) { return static_cast<Player*>(data)->m_tick.store(tick), FLUID_OK; },
        this);
    if (fluid_player_add_mem(m_player.get(), midi.data(), midi.size()) != FLUID_OK)
        throw Problem("odtwarzacz MIDI biblioteki FluidSynth odrzucił melodię");
    // The bank loads on a thread of lower priority, which the output's thread
    // does not inherit: nothing waits for it but the tune's first note, and
    // it gives way to the window and its user.
    fluid_sfloader_t* loader = new_fluid_defsfloader(settings);
    if (loader)
        fluid_sfloader_set_callbacks(loader, openBank, readBank, seekBank, tellBank, closeBank),
            fluid_synth_add_sfloader(m_synth.get(), loader); // which the synthesiser then owns
    bool loaded = false;
    std::thread([&] {
        setpriority(PRIO_PROCESS, 0, 10); // on Linux, of this thread alone
        choosePresets(bank, programs);
        loaded = fluid_synth_sfload(m_synth.get(), bank.c_str(), 1) != FLUID_FAILED;
    }).join();
    if (!loaded)
        throw Problem("FluidSynth nie może wczytać banku brzmień " + quoted(bank));
    if (m_log.samplesOutside)
        throw Problem("bank brzmień " + quoted(bank) + " jest uszkodzony: jego próbki wskazują poza dane próbek");
    // The PulseAudio output gives up on a server that does not answer by
    // itself; FluidSynth's drivers may wait on one for ever (ALSA's default
    // is often PulseAudio's plugin), so each is announced as the problem
    // should "ready" not follow in time.
    const std::string late = "serwer dźwięku nie odpowiedział w ciągu " + std::to_string(kOutputAnswer.count() / 1000)
                             + " sekund (próbowano ";
    bool answered = true;
    std::vector<std::string> tried;
    for (const std::string& driver : m_drivers) {
        tried.push_back(driver);
        if (driver != "pulseaudio")
            say("wait " + late + driverNames(tried) + ")");
        if (openOutput(driver) && (!m_pulse || m_pulse->waitUntilPlaying())) {
            m_driver = driver;
            break;
        }
        answered = answered && !(m_pulse && m_pulse->late());
        closeOutput();
    }
    if (!m_drivers.empty() && m_driver.empty())
        throw Problem((answered ? "nie można otworzyć wyjścia dźwięku (próbowano " : late) + driverNames(m_drivers) + ")");
    say("ready");
    giveBackTheStart();
}

// Nothing more is let through; a stop also silences what sounds.
void Player::stopPlayer(bool silence)
{
    m_gateOpen.store(false);
    if (silence)
        m_stops.fetch_add(1);
    if (silence && m_pulse)
        m_pulse->flush();
    fluid_player_stop(m_player.get());
    m_running = false;
}

// What still sounds after the end dies away by itself, while FluidSynth's
// player stays busy.
void Player::seeToTheEnd()
{
    if (m_running && m_tick.load() >= m_length) {
        stopPlayer(false);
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
            m_gateOpen.store(true);
            m_running = fluid_player_play(m_player.get()) == FLUID_OK;
            m_gateOpen.store(m_running);
            if (m_pulse)
                m_pulse->flush();
        }
    } else if (command == "stop" || command == "rewind") {
        stopPlayer(true);
        if (command == "rewind" && fluid_player_seek(m_player.get(), 0) == FLUID_OK)
            m_tick.store(0);
    } else if (command.starts_with("render ") && m_drivers.empty()) {
        const int n = std::clamp(std::atoi(command.c_str() + 7), 0, 1 << 20);
        std::vector<float> frames(2 * static_cast<std::size_t>(n));
        float* out[] = {frames.data(), frames.data() + n};
        renderBlock(this, n, 0, nullptr, 2, out);
        const std::string name = text(m_settings.get(), "audio.file.name");
        if (std::FILE* file = name.empty() ? nullptr : std::fopen(name.c_str(), "wb"))
            std::fwrite(frames.data(), sizeof(float), frames.size(), file), std::fclose(file);
    } else {
        return say("unknown " + command);
    }
    seeToTheEnd();
    say("done " + std::to_string(m_tick.load()) + (m_running ? " 1" : " 0"));
}

void Player::run()
{
    std::string input;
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
            for (std::size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1))
                perform(input.substr(0, end));
        }
        seeToTheEnd();
        if ((m_pulse && m_pulse->lost()) || (m_driverOutput && m_log.outputGone()))
            closeOutput(), retryAt = now + kRetry;
        if (outputOpen() && (m_running || fluid_synth_get_active_voice_count(m_synth.get()) > 0))
            lastSound = now;
        if (outputOpen() && now - lastSound > kIdleOutput)
            closeOutput();
        if (m_running && !outputOpen() && !m_drivers.empty() && now >= retryAt)
            openOutput(m_driver), retryAt = now + kRetry;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string> assignments(argv + std::min(argc, 4), argv + argc);
    if (argc < 4 || std::any_of(assignments.begin(), assignments.end(),
                                [](const std::string& a) { return a.find('=') == std::string::npos; })) {
        std::fputs("Użycie: tarvik-tune PLIK BANK WYJŚCIA [USTAWIENIE=WARTOŚĆ]...\n", stderr);
        return 2;
    }
    try {
        Player(argv[1], argv[2], argv[3], assignments).run();
        return 0;
    } catch (const Problem& e) {
        say("problem " + std::string(e.what()));
    } catch (const std::bad_alloc&) {
        say("problem za mało pamięci");
    }
    return 1;
}
