#pragma once

// For the tune's tests that render FluidSynth into memory: no audio output,
// the player program runs the synthesiser (and so the MIDI player, which it
// times) when the test asks, in periods as an audio output does.

#include "tune/Tune.h"
#include "platform/MediaPlayer.h"

#include <algorithm>
#include <cmath>
#include <vector>

inline EngineOptions withoutAudioOutput(EngineOptions options = {})
{
    options.audioDrivers.clear();
    return options;
}

// Every player the test creates from here on renders into memory.
struct RenderedPlayers {
    explicit RenderedPlayers(const EngineOptions& options = withoutAudioOutput()) { setMediaEngineOptions(options); }
    ~RenderedPlayers() { setMediaEngineOptions(EngineOptions{}); }
};

struct Loudness {
    double rms = 0;
    double peak = 0;
};

inline Loudness render(TMediaPlayer& engine, double seconds)
{
    constexpr int kPeriod = 4096;
    const int frames = static_cast<int>(44100 * seconds);
    std::vector<float> left(kPeriod), right(kPeriod);
    Loudness result;
    double energy = 0;
    for (int done = 0; done < frames; done += kPeriod) {
        const int n = std::min(kPeriod, frames - done);
        engine.render(n, left.data(), right.data());
        for (int i = 0; i < n; ++i) {
            energy += double(left[i]) * left[i] + double(right[i]) * right[i];
            result.peak = std::max({result.peak, double(std::fabs(left[i])), double(std::fabs(right[i]))});
        }
    }
    result.rms = frames > 0 ? std::sqrt(energy / (2.0 * frames)) : 0;
    return result;
}

// The open player, which renders once its bank is in.
inline TMediaPlayer& loadedEngine(TMediaPlayer& player)
{
    if (!player.isOpen())
        qFatal("the player has no device");
    return player;
}
