#pragma once

#include "Exception.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Raised by the media player: a file that cannot be opened, or play and stop
// without an open device.
class EMCIDeviceError : public Exception {
public:
    explicit EMCIDeviceError(const std::string& message) : Exception(message) {}
};

// An open device holding one file. Play starts from the current position and
// returns at once; Stop returns once the sound has stopped and keeps the
// position; the end of the file leaves the position at the length. The
// results report a device error, which the player does not pass on.
class TMciDevice {
public:
    virtual ~TMciDevice() = default;
    virtual bool Play() = 0;
    virtual bool Stop() = 0;
    virtual bool SeekToStart() = 0;
    // Both in the device's own unit; only their equality means anything.
    virtual std::int64_t Position() = 0;
    virtual std::int64_t Length() = 0;
};

// Whatever a kind of device got ready before the file was known (for a MIDI
// sequencer: the synthesiser, its sound bank and the audio output).
class TMciPreparation {
public:
    virtual ~TMciPreparation() = default;
};

// A kind of device: the one that files of some extensions are opened on.
class TMciDeviceKind {
public:
    virtual ~TMciDeviceKind() = default;
    // Called when a player is created, so slow work can overlap whatever the
    // program does before it opens the file. May return null.
    virtual std::unique_ptr<TMciPreparation> Prepare() { return nullptr; }
    // Opens the file at path, or throws EMCIDeviceError with a text naming the
    // cause and the file. prepared is what Prepare returned, or null.
    virtual std::unique_ptr<TMciDevice> Open(const QString& path, std::unique_ptr<TMciPreparation> prepared) = 0;
};

// The kind of device for an extension (with its dot, any case: ".mid"), or
// null. ".mid" and ".midi" go to the FluidSynth MIDI sequencer.
std::shared_ptr<TMciDeviceKind> MciDeviceKindFor(const QString& extension);

// Puts kind in place for extension (null removes it) and returns the kind it
// replaces, so that a test can put it back.
std::shared_ptr<TMciDeviceKind> RegisterMciDeviceKind(const QString& extension, std::shared_ptr<TMciDeviceKind> kind);

// Where a bare file name (no folder) is looked for, in this order: the working
// folder, the folder of the program file, and the installed data folder
// ../share/tarvik beside it. A name with a folder is used as it stands.
// Returns the first candidate that exists and is not a folder, or an empty
// string.
QString FindMediaFile(const QString& name, const QString& programFolder);

// Starts getting every registered kind of device ready (TMciDeviceKind::
// Prepare) before any player exists, for the first player created afterwards:
// a program that calls it first thing in its start-up has the sound bank and
// the audio output made ready while the application object and the window are
// being built, not only the window. A kind replaced in the meantime is
// prepared again by the player.
void PrepareMediaDevices();

// The media player of the main window: opens FileName on a device chosen from
// its extension, plays and stops it, and closes the device when destroyed.
class TMediaPlayer : public QObject {
public:
    explicit TMediaPlayer(QObject* owner = nullptr);
    ~TMediaPlayer() override;

    TMediaPlayer(const TMediaPlayer&) = delete;
    TMediaPlayer& operator=(const TMediaPlayer&) = delete;

    QString FileName;

    // Returns once the device is open; throws EMCIDeviceError otherwise, and
    // then the player stays without a device.
    void Open();
    // Rewinds a file that stands at its end, then plays from the position.
    void Play();
    void Stop();

    bool IsOpen() const { return m_device != nullptr; }
    // Position and length of the open file; 0 without a device.
    std::int64_t Position();
    std::int64_t Length();

private:
    TMciDevice& device(); // throws "No MCI device open"

    std::vector<std::pair<std::shared_ptr<TMciDeviceKind>, std::unique_ptr<TMciPreparation>>> m_prepared;
    std::unique_ptr<TMciDevice> m_device;
};
