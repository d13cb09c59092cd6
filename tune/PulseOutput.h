#pragma once

// The player's own PulseAudio output, a connection a lifetime. FluidSynth's
// driver writes through libpulse's blocking calls, which wake its threads
// several times a period; this one renders a period when the server asks for
// one, and neither connecting nor failing ever holds up the player's commands.

#include <fluidsynth.h>
#include <pulse/pulseaudio.h>

#include <atomic>
#include <string>
#include <vector>

// A string setting of FluidSynth's; "default" (its word for none) is empty.
std::string textSetting(fluid_settings_t* settings, const char* name);

class PulseOutput {
public:
    // Connects on a thread of libpulse's, with FluidSynth's audio settings
    // (sample rate, period size and count, audio.pulseaudio.server, .device,
    // .media-role); render fills a period on that thread, and wake (an
    // eventfd) is told when the output is lost.
    PulseOutput(fluid_settings_t* settings, fluid_audio_func_t render, void* data, int wake);
    ~PulseOutput();
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // Until the server has taken the connection (with `playing`, until the
    // stream plays), or the output has failed or not answered within
    // kOutputAnswer. False when it has not.
    bool waitUntil(bool playing);
    bool lost() const { return m_lost; }
    bool late() const { return m_late; }
    // What the server holds of the stream is dropped: a stop is silent at
    // once, and what is rendered next is heard at once.
    void flush();

private:
    void lose();
    static void answerLate(pa_mainloop_api*, pa_time_event*, const timeval*, void* data);
    static void contextChanged(pa_context* context, void* data);
    static void streamChanged(pa_stream* stream, void* data);
    static void writable(pa_stream* stream, std::size_t bytes, void* data);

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
    bool m_reached = false, m_playing = false; // under the loop's lock
    std::atomic<bool> m_lost{false}, m_late{false};
};
