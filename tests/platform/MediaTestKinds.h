#pragma once

// Kinds of device for the media player's tests: FluidSynth's sequencer with no
// audio output (the test renders the sound itself), and scripted devices.

#include "FluidSequencer.h"
#include "MediaPlayer.h"

#include <fluidsynth.h>

#include <QString>
#include <QStringList>

#include <cmath>
#include <memory>
#include <vector>

// Puts a kind in place for some extensions for the life of the object.
class KindInPlace {
public:
    KindInPlace(std::shared_ptr<TMciDeviceKind> kind, const QStringList& extensions = {".mid", ".midi"})
    {
        for (const QString& extension : extensions)
            m_previous.emplace_back(extension, RegisterMciDeviceKind(extension, kind));
    }
    ~KindInPlace()
    {
        for (auto& [extension, kind] : m_previous)
            RegisterMciDeviceKind(extension, kind);
    }
    KindInPlace(const KindInPlace&) = delete;
    KindInPlace& operator=(const KindInPlace&) = delete;

private:
    std::vector<std::pair<QString, std::shared_ptr<TMciDeviceKind>>> m_previous;
};

inline FluidOptions withoutAudioOutput(FluidOptions options = {})
{
    options.audioDrivers.clear();
    return options;
}

// FluidSynth's sequencer, rendered by the test; remembers the device it opened
// last so that the test can reach its synthesiser.
class RenderedSequencerKind : public TMidiSequencerKind {
public:
    explicit RenderedSequencerKind(FluidOptions options = withoutAudioOutput()) : TMidiSequencerKind(std::move(options)) {}

    std::unique_ptr<TMciDevice> Open(const QString& path, std::unique_ptr<TMciPreparation> prepared) override
    {
        auto device = TMidiSequencerKind::Open(path, std::move(prepared));
        last = static_cast<TMidiSequencer*>(device.get());
        return device;
    }

    TMidiSequencer* last = nullptr;
};

struct Loudness {
    double rms = 0;
    double peak = 0;
};

// Runs the synthesiser (and so the MIDI player, which it times) for a while.
inline Loudness render(fluid_synth_t* synth, double seconds)
{
    const int frames = static_cast<int>(44100 * seconds);
    std::vector<float> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
    fluid_synth_write_float(synth, frames, left.data(), 0, 1, right.data(), 0, 1);
    Loudness result;
    double energy = 0;
    for (int i = 0; i < frames; ++i) {
        energy += double(left[i]) * left[i] + double(right[i]) * right[i];
        result.peak = std::max({result.peak, double(std::fabs(left[i])), double(std::fabs(right[i]))});
    }
    result.rms = frames > 0 ? std::sqrt(energy / (2.0 * frames)) : 0;
    return result;
}

// A device that does what it is told and records it; it can refuse to play and
// to stop, as a device in trouble does.
class ScriptedDevice : public TMciDevice {
public:
    struct Script {
        std::int64_t position = 0;
        std::int64_t length = 100;
        bool refuse = false;
        QStringList calls;
    };

    explicit ScriptedDevice(std::shared_ptr<Script> script) : m_script(std::move(script)) {}

    bool Play() override
    {
        m_script->calls << "play";
        return !m_script->refuse;
    }
    bool Stop() override
    {
        m_script->calls << "stop";
        return !m_script->refuse;
    }
    bool SeekToStart() override
    {
        m_script->calls << "seek";
        if (m_script->refuse)
            return false;
        m_script->position = 0;
        return true;
    }
    std::int64_t Position() override { return m_script->position; }
    std::int64_t Length() override { return m_script->length; }

private:
    std::shared_ptr<Script> m_script;
};

class ScriptedKind : public TMciDeviceKind {
public:
    std::unique_ptr<TMciDevice> Open(const QString& path, std::unique_ptr<TMciPreparation>) override
    {
        openedPath = path;
        return std::make_unique<ScriptedDevice>(script);
    }

    std::shared_ptr<ScriptedDevice::Script> script = std::make_shared<ScriptedDevice::Script>();
    QString openedPath;
};
