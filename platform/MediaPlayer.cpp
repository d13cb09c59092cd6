#include "platform/MediaPlayer.h"

#include "platform/FluidEngine.h"
#include "platform/MidiFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <new>

namespace {

EngineOptions& engineOptions()
{
    static EngineOptions options;
    return options;
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

std::string quoted(const QString& path)
{
    return "\"" + QDir::toNativeSeparators(path).toStdString() + "\"";
}

} // namespace

void setMediaEngineOptions(const EngineOptions& options)
{
    engineOptions() = options;
}

QString findMediaFile(const QString& name, const QString& programFolder)
{
    if (name.isEmpty())
        return {};
    QStringList candidates{name};
    if (!name.contains(QLatin1Char('/')) && !programFolder.isEmpty()) {
        const QDir program(programFolder);
        candidates << program.filePath(name)
                   << QDir::cleanPath(program.filePath(QStringLiteral("../share/tarvik/") + name));
    }
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.exists() && !info.isDir())
            return candidate;
    }
    return {};
}

TMediaPlayer::TMediaPlayer(QObject* owner) : QObject(owner)
{
    m_watch.setInterval(500);
    connect(&m_watch, &QTimer::timeout, this, [this] {
        if (!m_engine || !m_engine->watchOutput())
            m_watch.stop();
    });
}

TMediaPlayer::~TMediaPlayer()
{
    m_watch.stop();
    // Closing the device: errors are of no interest any more.
    m_engine.reset();
}

void TMediaPlayer::Open()
{
    m_watch.stop();
    m_open = false;
    // A fresh engine for each open, built nothing yet: the open starts it, or
    // has the event loop start it.
    m_engine = std::make_unique<FluidEngine>(engineOptions());
    // Whatever goes wrong below leaves no device open; the engine is closed
    // with its audio output.
    struct CloseUnlessOpened {
        TMediaPlayer& player;
        ~CloseUnlessOpened()
        {
            if (!player.m_open)
                player.m_engine.reset();
        }
    } closeUnlessOpened{*this};

    if (FileName.isEmpty())
        throw EMCIDeviceError("Cannot open a file: no file name was given");
    const QString path = findMediaFile(FileName, programFolder());
    if (path.isEmpty())
        throw EMCIDeviceError("Cannot open " + quoted(FileName) + ": there is no such file");
    const std::string file = quoted(path);

    // The device is chosen from the extension; FluidSynth plays MIDI files.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty())
        throw EMCIDeviceError("Cannot open " + file + ": the file name has no extension to tell what kind of file it is");
    if (suffix != QLatin1String("mid") && suffix != QLatin1String("midi"))
        throw EMCIDeviceError("Cannot open " + file + ": files of the type ." + QFileInfo(path).suffix().toStdString()
                              + " cannot be played");

    try {
        std::vector<std::uint8_t> bytes;
        MidiFileInfo info;
        try {
            bytes = readTuneFile(QFile::encodeName(path).toStdString());
            info = parseMidiFile(bytes);
        } catch (const MidiFileError& e) {
            throw EMCIDeviceError("Cannot open " + file + ": " + e.what());
        }
        if (const std::string problem = m_engine->problemAtOpen(); !problem.empty())
            throw EMCIDeviceError("Cannot play " + file + ": " + problem);
        if (!m_engine->load(bytes, info.lengthTicks))
            throw EMCIDeviceError("Unknown error code");
    } catch (const std::bad_alloc&) {
        throw EMCIDeviceError("Unknown error code");
    }
    m_open = true;
    // Unless opening needed it already, the engine is built once the event
    // loop runs: after the window that opens the tune at its creation is up.
    QTimer::singleShot(0, this, [this] {
        if (m_engine)
            m_engine->start();
    });
}

void TMediaPlayer::noDevice() const
{
    if (!m_open)
        throw EMCIDeviceError("No MCI device open");
}

void TMediaPlayer::Play()
{
    noDevice();
    // A device error here changes nothing and is not reported.
    if (m_engine->position() == m_engine->length())
        m_engine->seekToStart();
    if (m_engine->play())
        m_watch.start();
}

void TMediaPlayer::Stop()
{
    noDevice();
    m_engine->stop();
}

std::int64_t TMediaPlayer::position()
{
    return m_open ? m_engine->position() : 0;
}

std::int64_t TMediaPlayer::length()
{
    return m_open ? m_engine->length() : 0;
}
