#pragma once

#include "MediaPlayer.h"

#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

typedef struct _fluid_synth_t fluid_synth_t;

struct FluidEngine;

// How the MIDI sequencer builds its synthesiser and its audio output.
struct FluidOptions {
    // Empty: FluidSynth's synth.default-soundfont, the system's GM bank.
    std::string soundFont;
    // Tried in this order; empty means no audio output at all, and whoever
    // holds the sequencer renders the sound itself (fluid_synth_write_float).
    std::vector<std::string> audioDrivers{"pulseaudio", "alsa", "sdl2"};
    // Further FluidSynth string settings, set before anything is created.
    std::vector<std::pair<std::string, std::string>> settings;
};

// FluidSynth's gain is 0.2 by default, which leaves a tune around -30 dBFS;
// this brings "muza.mid" on the default bank to peaks near -6 dBFS.
inline constexpr double kFluidGain = 0.9;

// A MIDI file playing on FluidSynth's synthesiser and MIDI player. FluidSynth's
// player reports the same status after a stop and after the end, and may jump
// elsewhere when played after its end, so the position, the length and the end
// are kept here.
class TMidiSequencer final : public TMciDevice {
public:
    TMidiSequencer(std::unique_ptr<FluidEngine> engine, std::int64_t lengthTicks, FluidOptions options);
    ~TMidiSequencer() override;

    bool Play() override;
    bool Stop() override;
    bool SeekToStart() override;
    std::int64_t Position() override;
    std::int64_t Length() override { return m_length; }

    // For tests that drive the synthesiser themselves.
    fluid_synth_t* synth() const;
    bool hasAudioOutput() const;

private:
    void noticeEnd();
    bool ensureAudioOutput();
    void watchOutput();

    std::unique_ptr<FluidEngine> m_engine;
    const std::int64_t m_length;
    const FluidOptions m_options;
    std::int64_t m_position = 0;
    bool m_playing = false;
    int m_quietChecks = 0;
    QTimer m_watch;
};

// The device for ".mid" and ".midi".
class TMidiSequencerKind : public TMciDeviceKind {
public:
    explicit TMidiSequencerKind(FluidOptions options = {});

    std::unique_ptr<TMciPreparation> Prepare() override;
    std::unique_ptr<TMciDevice> Open(const QString& path, std::unique_ptr<TMciPreparation> prepared) override;

    const FluidOptions& options() const { return m_options; }

private:
    const FluidOptions m_options;
};
