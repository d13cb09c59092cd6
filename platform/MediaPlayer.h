#pragma once

#include "platform/Exception.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class FluidEngine;
struct EngineOptions;

// Raised by the media player: a file that cannot be opened, or play and stop
// without an open device.
class EMCIDeviceError : public Exception {
public:
    explicit EMCIDeviceError(const std::string& message) : Exception(message) {}
};

// Where a bare file name (no folder) is looked for, in this order: the working
// folder, the folder of the program file, and the installed data folder
// ../share/tarvik beside it. A name with a folder is used as it stands.
// Returns the first candidate that exists and is not a folder, or an empty
// string.
QString findMediaFile(const QString& name, const QString& programFolder);

// How the players created from now on build their engine; the default plays
// on the system's bank through PulseAudio or ALSA. Tests set their own.
void setMediaEngineOptions(const EngineOptions& options);

// The media player of the main window. It plays standard MIDI files (".mid",
// ".midi") on FluidSynth (tune/Tune.h): opens FileName, plays and stops it,
// and closes the device when it is destroyed.
//
// Open checks the file, the sound bank's header and that an audio output is
// there without loading FluidSynth; the engine is built once the event loop
// runs, so the window that opens the tune is not kept waiting for it. What
// the engine finds then (FluidSynth missing, a bank it cannot use, an output
// that will not open, a sound server that does not answer) is shown in the
// default error box as soon as it is known, and the player is left without a
// device, as after a failed open.
class TMediaPlayer : public QObject {
public:
    explicit TMediaPlayer(QObject* owner = nullptr);
    ~TMediaPlayer() override;

    TMediaPlayer(const TMediaPlayer&) = delete;
    TMediaPlayer& operator=(const TMediaPlayer&) = delete;

    QString FileName;

    // Returns once the device is open, having checked the file, the sound
    // bank and the audio output; throws EMCIDeviceError otherwise, and then
    // the player stays without a device.
    void Open();
    // Rewinds a file that stands at its end, then plays from the position and
    // returns at once. A device that cannot play reports nothing.
    void Play();
    // Returns at once, the sound stopped; keeps the position.
    void Stop();

    bool isOpen() const { return m_engine != nullptr; }
    // Position and length of the open file; 0 without a device.
    std::int64_t position();
    std::int64_t length();

    // The engine of the open file, for tests that render it themselves.
    FluidEngine* engine() const { return m_engine.get(); }

private:
    FluidEngine& device() const; // throws "No MCI device open" without one
    void lateProblem(unsigned opened, const std::string& problem);

    std::unique_ptr<FluidEngine> m_engine;
    unsigned m_opened = 0; // opens so far
    std::string m_file; // as the messages show it
};
