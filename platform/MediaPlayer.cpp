#include "platform/MediaPlayer.h"

#include "platform/FluidEngine.h"
#include "platform/MessageBoxes.h"
#include "platform/MidiFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <new>

#include <unistd.h>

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
    return "\u201E" + QDir::toNativeSeparators(path).toStdString() + "\u201D";
}

std::string cannotOpen(const std::string& file)
{
    return "Nie można otworzyć " + file + ": ";
}

std::string cannotPlay(const std::string& file)
{
    return "Nie można odtworzyć " + file + ": ";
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
    m_lateNews.reset();
    // Closing the device: errors are of no interest any more.
    m_engine.reset();
}

void TMediaPlayer::lateNews()
{
    if (!m_engine)
        return;
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(m_engine->eventFd(), &count, sizeof count);
    const std::string problem = m_engine->lateProblem();
    if (problem.empty())
        return;
    // The device is gone: from now on the player is as after a failed open.
    m_watch.stop();
    m_lateNews->setEnabled(false);
    m_lateNews.release()->deleteLater();
    m_engine.reset();
    m_open = false;
    showDefaultErrorBox(QString::fromStdString(cannotPlay(m_file) + problem));
}

void TMediaPlayer::Open()
{
    m_watch.stop();
    m_lateNews.reset();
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
        throw EMCIDeviceError("Nie można otworzyć pliku: nie podano jego nazwy");
    const QString path = findMediaFile(FileName, programFolder());
    if (path.isEmpty())
        throw EMCIDeviceError(cannotOpen(quoted(FileName)) + "nie ma takiego pliku");
    const std::string file = quoted(path);

    // The device is chosen from the extension; FluidSynth plays MIDI files.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty())
        throw EMCIDeviceError(cannotOpen(file) + "nazwa pliku nie ma rozszerzenia, po którym można poznać rodzaj pliku");
    if (suffix != QLatin1String("mid") && suffix != QLatin1String("midi"))
        throw EMCIDeviceError(cannotOpen(file) + "plików typu ." + QFileInfo(path).suffix().toStdString()
                              + " nie można odtwarzać");

    try {
        std::vector<std::uint8_t> bytes;
        MidiFileInfo info;
        try {
            bytes = readTuneFile(QFile::encodeName(path).toStdString());
            info = parseMidiFile(bytes);
        } catch (const MidiFileError& e) {
            throw EMCIDeviceError(cannotOpen(file) + e.what());
        }
        if (const std::string problem = m_engine->problemAtOpen(); !problem.empty())
            throw EMCIDeviceError(cannotPlay(file) + problem);
        if (!m_engine->load(bytes, info.lengthTicks))
            throw EMCIDeviceError("Unknown error code");
    } catch (const std::bad_alloc&) {
        throw EMCIDeviceError("Unknown error code");
    }
    m_open = true;
    m_file = file;
    // What the engine finds after the open comes back as an event, and is
    // told in the default error box at once.
    m_lateNews = std::make_unique<QSocketNotifier>(m_engine->eventFd(), QSocketNotifier::Read);
    connect(m_lateNews.get(), &QSocketNotifier::activated, this, &TMediaPlayer::lateNews);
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
