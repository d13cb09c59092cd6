#include "platform/MediaPlayer.h"

#include "platform/MessageBoxes.h"
#include "tune/Tune.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <new>

namespace {

EngineOptions& engineOptions()
{
    static EngineOptions options;
    return options;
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

TMediaPlayer::TMediaPlayer(QObject* owner) : QObject(owner) {}

// Closing the device: errors are of no interest any more.
TMediaPlayer::~TMediaPlayer() = default;

void TMediaPlayer::lateProblem(unsigned opened, const std::string& problem)
{
    // Told by an engine that has since been closed or replaced: nothing to say.
    if (opened != m_opened || !m_engine)
        return;
    // The device is gone: from now on the player is as after a failed open.
    m_engine.reset();
    showDefaultErrorBox(QString::fromStdString(cannotPlay(m_file) + problem));
}

void TMediaPlayer::Open()
{
    // Whatever goes wrong below leaves no device open.
    m_engine.reset();
    if (FileName.isEmpty())
        throw EMCIDeviceError("Nie można otworzyć pliku: nie podano jego nazwy");
    const QString path = findMediaFile(FileName, QCoreApplication::applicationDirPath());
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
        } catch (const TuneError& e) {
            throw EMCIDeviceError(cannotOpen(file) + e.what());
        }
        // What the engine finds after the open comes back as one queued call
        // on this thread.
        auto opened = std::make_unique<FluidEngine>(engineOptions(), [this, n = ++m_opened](const std::string& problem) {
            QMetaObject::invokeMethod(this, [this, n, problem] { lateProblem(n, problem); }, Qt::QueuedConnection);
        });
        if (const std::string problem = opened->problemAtOpen(); !problem.empty())
            throw EMCIDeviceError(cannotPlay(file) + problem);
        opened->load(std::move(bytes), info.lengthTicks);
        m_engine = std::move(opened);
    } catch (const std::bad_alloc&) {
        throw EMCIDeviceError("Unknown error code");
    }
    m_file = file;
    // The engine is built once the event loop runs: after the window that
    // opens the tune at its creation is up.
    QTimer::singleShot(0, this, [this, n = m_opened] {
        if (n == m_opened && m_engine)
            m_engine->start();
    });
}

FluidEngine& TMediaPlayer::device() const
{
    if (!m_engine)
        throw EMCIDeviceError("No MCI device open");
    return *m_engine;
}

void TMediaPlayer::Play()
{
    FluidEngine& engine = device();
    if (engine.position() == engine.length())
        engine.rewind();
    engine.play();
}

void TMediaPlayer::Stop()
{
    device().stop();
}

std::int64_t TMediaPlayer::position()
{
    return m_engine ? m_engine->position() : 0;
}

std::int64_t TMediaPlayer::length()
{
    return m_engine ? m_engine->length() : 0;
}
