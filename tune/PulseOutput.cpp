/*
 * Plays what a render callback produces on a PulseAudio server, using libpulse's threaded main
 * loop. The constructor only starts the connection; the loop's thread then creates the stream once
 * the server is ready, notes when it can play, and renders each time the server asks for data. The
 * flags for reached, playing, lost and late are set in those callbacks, which run with the loop's
 * lock held, so waitUntil and flush take the lock before reading them. A failed connection or
 * stream ends in lose, which wakes both a waiting caller and the player's poll.
 */
#include "tune/PulseOutput.h"

#include "tune/Tune.h"

#include <algorithm>
#include <cstring>

#include <sys/eventfd.h>

std::string textSetting(fluid_settings_t* settings, const char* name)
{
    char* value = nullptr;
    fluid_settings_dupstr(settings, name, &value);
    // Unset and "default" both become empty, which the callers below pass on as a null pointer or
    // leave out, so that libpulse chooses.
    const std::string out = value && std::strcmp(value, "default") != 0 ? value : "";
    fluid_free(value);
    return out;
}

PulseOutput::PulseOutput(fluid_settings_t* settings, fluid_audio_func_t render, void* data, int wake)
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
    // The fields are maxlength, tlength, prebuf, minreq and fragsize; -1 leaves one to the server.
    // A frame is two floats, 8 bytes: 4096 frames in 2 periods make requests of 32768 bytes and a
    // queue of 65536, about 0.19 s at 44100 Hz.
    m_attributes = {std::uint32_t(-1), bytes * static_cast<std::uint32_t>(periods), std::uint32_t(-1), bytes,
                    std::uint32_t(-1)};
    m_device = textSetting(settings, "audio.pulseaudio.device");
    const std::string server = textSetting(settings, "audio.pulseaudio.server");
    const std::string role = textSetting(settings, "audio.pulseaudio.media-role");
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
    // The callback and the timer are set before the loop's thread starts, so they need no lock. A
    // failure does not throw: the object stands, marked as lost, for its owner to discard.
    if (!m_context || pa_context_connect(m_context, server.empty() ? nullptr : server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
        || pa_threaded_mainloop_start(m_loop) < 0)
        lose();
}

// Nothing here waits on the server: the loop's thread ends, and the
// connection is closed under it.
PulseOutput::~PulseOutput()
{
    // This joins the thread, so it must not be called with the lock held. After it nothing renders
    // any more, and the rest can go without locking.
    if (m_loop)
        pa_threaded_mainloop_stop(m_loop);
    if (m_stream)
        pa_stream_disconnect(m_stream), pa_stream_unref(m_stream);
    // Disconnecting can call contextChanged from here, and through it lose: the loop must still
    // exist, and the owner must close m_wake only after this object is gone.
    if (m_context)
        pa_context_disconnect(m_context), pa_context_unref(m_context);
    if (m_loop)
        pa_threaded_mainloop_free(m_loop);
}

bool PulseOutput::waitUntil(bool playing)
{
    pa_threaded_mainloop_lock(m_loop);
    // The wait gives up the lock while it sleeps and wakes on any signal, so the flags are tested
    // again each time. The timer behind answerLate keeps a silent server from holding it for ever.
    while (!(playing ? m_playing : m_reached) && !m_lost)
        pa_threaded_mainloop_wait(m_loop);
    // (A stream lost once the server was reached is the stream's to tell.)
    const bool reached = playing ? !m_lost : m_reached;
    pa_threaded_mainloop_unlock(m_loop);
    return reached;
}

void PulseOutput::flush()
{
    pa_threaded_mainloop_lock(m_loop);
    // Player::stop changes what is rendered before it calls this, so the emptied queue refills
    // with the tune already at rest.
    if (m_playing && !m_lost)
        pa_operation_unref(pa_stream_flush(m_stream, nullptr, nullptr));
    pa_threaded_mainloop_unlock(m_loop);
}

void PulseOutput::lose()
{
    m_lost = true;
    if (m_loop)
        pa_threaded_mainloop_signal(m_loop, 0);
    [[maybe_unused]] const int told = eventfd_write(m_wake, 1);
}

void PulseOutput::answerLate(pa_mainloop_api*, pa_time_event*, const timeval*, void* data)
{
    auto* self = static_cast<PulseOutput*>(data);
    // The timer fires even when all went well, and is then ignored. A server that was reached but
    // whose stream is not ready yet counts as late too.
    if (!self->m_playing)
        self->m_late = true, self->lose();
}

void PulseOutput::contextChanged(pa_context* context, void* data)
{
    auto* self = static_cast<PulseOutput*>(data);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
        return self->lose();
    if (state != PA_CONTEXT_READY)
        return;
    // This stays true if the stream fails later, so waitUntil(false) tells only of the server.
    self->m_reached = true;
    pa_threaded_mainloop_signal(self->m_loop, 0);
    if (!(self->m_stream = pa_stream_new(context, "melodia", &self->m_spec, nullptr)))
        return self->lose();
    pa_stream_set_state_callback(self->m_stream, streamChanged, self);
    pa_stream_set_write_callback(self->m_stream, writable, self);
    if (pa_stream_connect_playback(self->m_stream, self->m_device.empty() ? nullptr : self->m_device.c_str(),
                                   &self->m_attributes, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
        self->lose();
}

void PulseOutput::streamChanged(pa_stream* stream, void* data)
{
    auto* self = static_cast<PulseOutput*>(data);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        return self->lose();
    self->m_playing = state == PA_STREAM_READY;
    pa_threaded_mainloop_signal(self->m_loop, 0);
}

void PulseOutput::writable(pa_stream* stream, std::size_t bytes, void* data)
{
    auto* self = static_cast<PulseOutput*>(data);
    float* out[] = {self->m_left.data(), self->m_right.data()};
    while (bytes >= 8) {
        void* buffer = nullptr;
        // The channel buffers hold one period: a first request for 65536 bytes takes two rounds at
        // 4096 frames. libpulse may grant less than asked, and the loop then asks for the rest.
        std::size_t size = std::min(bytes, self->m_left.size() * 8);
        if (pa_stream_begin_write(stream, &buffer, &size) < 0 || size < 8)
            return;
        const std::size_t frames = std::min(size, bytes) / 8;
        // This runs on the loop's thread under its lock, so a long render also holds up flush and
        // waitUntil.
        self->m_render(self->m_data, static_cast<int>(frames), 0, nullptr, 2, out);
        for (std::size_t i = 0; i < frames; ++i) {
            static_cast<float*>(buffer)[2 * i] = self->m_left[i];
            static_cast<float*>(buffer)[2 * i + 1] = self->m_right[i];
        }
        pa_stream_write(stream, buffer, frames * 8, nullptr, 0, PA_SEEK_RELATIVE);
        bytes -= frames * 8;
    }
}
