#pragma once

// For the tune's tests that render FluidSynth into memory: no audio output,
// the player program runs the synthesiser (and so the MIDI player, which it
// times) when the test asks, in periods as an audio output does.

#include "tune/Tune.h"
#include "platform/MediaPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

// Where the player writes what it renders for this test program.
inline QString renderedFile()
{
    return QDir::temp().filePath(QStringLiteral("tarvik-rendered-%1.raw").arg(QCoreApplication::applicationPid()));
}

inline EngineOptions withoutAudioOutput(EngineOptions options = {})
{
    options.audioDrivers.clear();
    options.settings.emplace_back("audio.file.name", renderedFile().toStdString());
    return options;
}

// Every player the test creates from here on renders into memory.
struct RenderedPlayers {
    explicit RenderedPlayers(const EngineOptions& options = withoutAudioOutput()) { setMediaEngineOptions(options); }
    ~RenderedPlayers()
    {
        setMediaEngineOptions(EngineOptions{});
        QFile::remove(renderedFile());
    }
};

struct Loudness {
    double rms = 0;
    double peak = 0;
};

// Renders the open player for that long, in periods as an audio output does;
// a player that is not open, or renders nothing (it has failed), is silence,
// and fails the test.
inline Loudness render(TMediaPlayer& engine, double seconds)
{
    if (!engine.isOpen())
        QTest::qFail("the media player has no device", __FILE__, __LINE__);
    constexpr int kPeriod = 4096;
    const int frames = static_cast<int>(44100 * seconds);
    Loudness result;
    double energy = 0;
    for (int done = 0; done < frames; done += kPeriod) {
        const int n = std::min(kPeriod, frames - done);
        QFile::remove(renderedFile());
        if (engine.isOpen() && !engine.render(n))
            QTest::qFail("the tune's player was given up: it did not answer in time, or it ended", __FILE__,
                         __LINE__);
        QFile file(renderedFile());
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (bytes.size() != n * 2 * qsizetype(sizeof(float)))
            continue;
        const auto* samples = reinterpret_cast<const float*>(bytes.constData());
        for (int i = 0; i < 2 * n; ++i) {
            energy += double(samples[i]) * samples[i];
            result.peak = std::max(result.peak, double(std::fabs(samples[i])));
        }
    }
    result.rms = frames > 0 ? std::sqrt(energy / (2.0 * frames)) : 0;
    return result;
}
