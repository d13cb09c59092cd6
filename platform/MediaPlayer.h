#pragma once

#include "platform/Exception.h"
#include "tune/Tune.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

class QProcess;
class QTimer;

// Raised by the media player: a file that cannot be opened, or play and stop
// without an open device.
class EMCIDeviceError : public Exception {
public:
    explicit EMCIDeviceError(const std::string& message) : Exception(message) {}
};

// Where a bare file name (no folder) is looked for, in this order: the working
// folder, the folder of the program file, and the installed data folder
// beside it (as CMake lays out the install). A name with a folder is used as
// it stands. Paths are bytes, as the system has them: a folder whose name is
// not UTF-8 is found too. Returns the first candidate that is there and is
// not a folder (one that is there but cannot be looked at, a loop of links
// say, is returned, for its read to say why), or an empty array.
QByteArray findMediaFile(const QByteArray& name, const QByteArray& programFolder);

// The folder of the program's own file, as bytes; empty should the system
// not say.
QByteArray programFolder();

// How players made from now on start their player program (one made before
// is started again at its Open); the default plays on the package's bank
// through PulseAudio or ALSA. Tests set their own.
void setMediaEngineOptions(const EngineOptions& options);

// The media player of the main window. It plays standard MIDI files (".mid",
// ".midi") through the tune's player program (tune/Tune.h): opens FileName,
// plays and stops it, and ends the player when it is destroyed.
//
// The player program is started as the media player is made (linking
// FluidSynth and opening an output take it longer than the window takes to
// be built). Open reads and checks the file and the sound bank's header,
// without FluidSynth, hands the player the very bytes it checked, and waits
// (at most half a second) for it to say whether its audio output opened: a
// player that cannot start, or finds no output at all, is a failed open,
// told before the window. From then on the event loop never waits for the
// player: its answers are read as they come, and the destructor closes its
// input and lets it end by itself (one still running at the application's
// end is killed there, at most 100 ms waited for).
// What the player finds later (a bank it cannot use, a sound server that
// does not answer), and a player that does not answer in time or answers
// what no player says, is shown in the default error box as soon as it is
// known, and the player is left without a device, as after a failed open.
class TMediaPlayer : public QObject {
public:
    // Starts its player program, which opens its audio output and waits
    // for a tune.
    explicit TMediaPlayer(QObject* owner = nullptr);
    ~TMediaPlayer() override;

    QString FileName;

    // Throws EMCIDeviceError should a check above fail; the player then stays
    // without a device.
    void Open();
    // Rewinds a file that stands at its end, then plays from the position and
    // returns at once. A device that cannot play reports nothing.
    void Play();
    // Returns at once, the sound stopped; keeps the position.
    void Stop();

    bool isOpen() const { return m_device != nullptr; }
    // Position and length of the open file, in ticks; 0 without a device.
    // Only their equality means anything.
    std::int64_t position() const { return m_device ? m_device->position : 0; }
    std::int64_t length() const { return m_device ? m_device->length : 0; }

    // The tests' one way in, for a player without audio drivers: waits until
    // the player has done all that was asked (the bank loaded, the play
    // started) and has rendered the next frames, as an output would, into
    // the file that the setting audio.file.name names. It waits no longer
    // than the event loop would: a player that does not answer in time is
    // given up as there. False when the player has been given up.
    bool render(int frames);

private:
    // The open file and its player program.
    struct Device {
        ~Device();
        EngineOptions options;   // the player was started with
        QProcess* process = nullptr;
        QTimer* bound = nullptr; // for the player's start or an output's try, then for each answer
        std::string file;        // as the messages show it
        std::int64_t length = 0;
        std::int64_t position = 0;
        bool playing = false;
        bool ready = false;
        bool outputKnown = false; // it has said whether its output opened
        int unanswered = 0;     // commands asked and not answered
        int endsDue = 0;        // plays asked whose end has not been told
        int waitsLeft = 0;      // one for each output it may try
        QByteArray toSend;      // asked before the player started
        std::string waitingFor; // told should the player not be ready in time
        qint64 group = 0;       // its process group, which ends with the device
        int tune = -1;          // the checked bytes, handed to the player
        int errors = -1;        // the beginning of its standard error
        int program = -1;       // the player program's file
    };

    Device& device() const; // throws "No MCI device open" without one
    std::unique_ptr<Device> prepare();
    void awaitOutput();
    void started();
    void ask(const QByteArray& command);
    void read();
    void answered();
    void ended();
    void lateProblem(const std::string& problem);

    std::unique_ptr<Device> m_device;
    std::unique_ptr<Device> m_prepared; // started, not yet opened
    bool m_opening = false;     // the open waits for the player's output
    std::string m_openProblem;  // what it found meanwhile, for the open to throw
};
