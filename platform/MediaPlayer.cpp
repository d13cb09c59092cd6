#include "platform/MediaPlayer.h"

#include "platform/MessageBoxes.h"
#include "tune/Tune.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <new>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

EngineOptions g_options;

std::string quoted(const QString& path)
{
    return "\u201E" + QDir::toNativeSeparators(path).toStdString() + "\u201D";
}

std::string cannotOpen(const std::string& file)
{
    return "Nie można otworzyć " + file + ": ";
}

// The player beside the program in the build tree, or the installed one.
QString playerProgram()
{
    const QDir folder(QCoreApplication::applicationDirPath());
    const QString beside = folder.filePath(QStringLiteral("tarvik-tune"));
    return QFileInfo::exists(beside) ? beside
                                     : QDir::cleanPath(folder.filePath(QStringLiteral("../lib/tarvik/tarvik-tune")));
}

} // namespace

void setMediaEngineOptions(const EngineOptions& options)
{
    g_options = options;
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
    const auto found = std::find_if(candidates.begin(), candidates.end(), [](const QString& candidate) {
        return QFileInfo(candidate).exists() && !QFileInfo(candidate).isDir();
    });
    return found == candidates.end() ? QString() : *found;
}

// Killed at once: a player caught by a hung sound server would not end by
// itself, and one that plays has nothing to save.
TMediaPlayer::Device::~Device()
{
    if (!process)
        return;
    process->disconnect();
    process->kill();
    process->waitForFinished(100);
    process->deleteLater();
}

void TMediaPlayer::Open()
{
    // Whatever goes wrong below leaves no device open.
    m_device.reset();
    if (FileName.isEmpty())
        throw EMCIDeviceError("Nie można otworzyć pliku: nie podano jego nazwy");
    const QString path = findMediaFile(FileName, QCoreApplication::applicationDirPath());
    if (path.isEmpty())
        throw EMCIDeviceError(cannotOpen(quoted(FileName)) + "nie ma takiego pliku");
    auto device = std::make_unique<Device>();
    device->file = quoted(path);

    // The device is chosen from the extension; FluidSynth plays MIDI files.
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        throw EMCIDeviceError(cannotOpen(device->file) + "nazwa pliku nie ma rozszerzenia, po którym można poznać rodzaj pliku");
    if (suffix.toLower() != QLatin1String("mid") && suffix.toLower() != QLatin1String("midi"))
        throw EMCIDeviceError(cannotOpen(device->file) + "plików typu ." + suffix.toStdString() + " nie można odtwarzać");
    QStringList arguments{path, QString::fromStdString(g_options.soundBank), QString()};
    try {
        try {
            device->length = parseMidiFile(readTuneFile(QFile::encodeName(path).toStdString()));
        } catch (const TuneError& e) {
            throw EMCIDeviceError(cannotOpen(device->file) + e.what());
        }
        if (const std::string problem = problemBeforePlaying(g_options); !problem.empty())
            throw EMCIDeviceError("Nie można odtworzyć " + device->file + ": " + problem);
        for (const std::string& driver : g_options.audioDrivers)
            arguments[2] += (arguments[2].isEmpty() ? "" : ",") + QString::fromStdString(driver);
        for (const auto& [name, value] : g_options.settings)
            arguments << QString::fromStdString(name + "=" + value);
    } catch (const std::bad_alloc&) {
        throw EMCIDeviceError("Unknown error code");
    }

    QProcess* process = device->process = new QProcess(this);
    process->setProgram(g_options.program.empty() ? playerProgram() : QString::fromStdString(g_options.program));
    process->setArguments(arguments);
    // The player ends with this process, even one that is killed.
    process->setChildProcessModifier([parent = getpid()] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
    });
    connect(process, &QProcess::started, this, [this] { m_device->process->write(std::exchange(m_device->toSend, {})); });
    connect(process, &QProcess::readyReadStandardOutput, this, &TMediaPlayer::read);
    connect(process, &QProcess::finished, this, &TMediaPlayer::ended);
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            lateProblem("nie można uruchomić odtwarzacza melodii " + quoted(m_device->process->program()));
    });
    // The player starts once the event loop runs: after the window that
    // opens the tune at its creation is up.
    QTimer::singleShot(0, process, [this] { start(); });
    m_device = std::move(device);
}

void TMediaPlayer::start()
{
    if (m_device->process->state() == QProcess::NotRunning)
        m_device->process->start();
}

void TMediaPlayer::ask(const QByteArray& command)
{
    ++m_device->unanswered;
    m_device->toSend += command + '\n';
    if (m_device->process->state() == QProcess::Running)
        m_device->process->write(std::exchange(m_device->toSend, {}));
}

// What the player says, a line at a time.
void TMediaPlayer::read()
{
    for (Device* d = m_device.get(); d && d == m_device.get() && d->process->canReadLine();) {
        const QByteArray line = d->process->readLine().chopped(1);
        const QList<QByteArray> words = line.split(' ');
        const QByteArray rest = line.mid(words[0].size() + 1);
        // Where the player stands, once it has done all that was asked; until
        // then the tune stands where it was asked to start.
        const auto heardAt = [d](std::int64_t tick, bool playing) {
            if (d->playing && d->unanswered == 0) {
                d->position = std::clamp<std::int64_t>(tick, 0, d->length);
                d->playing = playing && tick < d->length;
            }
        };
        if (words[0] == "ready") {
            d->waitingFor.clear();
        } else if (words[0] == "wait") {
            // Told unless "ready" or another output's try comes first.
            QTimer::singleShot(kOutputAnswer, d->process, [this, d, text = d->waitingFor = rest.toStdString()] {
                if (m_device.get() == d && d->waitingFor == text)
                    lateProblem(text);
            });
        } else if (words[0] == "problem") {
            lateProblem(rest.toStdString());
        } else if (words[0] == "end") {
            heardAt(rest.toLongLong(), false);
        } else if (words[0] == "done" && words.size() == 3 && d->unanswered > 0) {
            --d->unanswered;
            heardAt(words[1].toLongLong(), words[2] == "1");
        }
    }
}

void TMediaPlayer::ended()
{
    read();
    if (!m_device)
        return; // it said why
    // The dynamic loader's words, when it could not load FluidSynth (or a
    // library that FluidSynth needs).
    const QByteArray errors = m_device->process->readAllStandardError();
    const QByteArray loader = "error while loading shared libraries: ";
    if (const qsizetype at = errors.indexOf(loader); at >= 0)
        lateProblem("nie można załadować biblioteki FluidSynth: "
                    + errors.mid(at + loader.size()).split('\n').first().trimmed().toStdString());
    else
        lateProblem("odtwarzacz melodii niespodziewanie zakończył pracę");
}

void TMediaPlayer::lateProblem(const std::string& problem)
{
    // The device is gone: from now on the player is as after a failed open.
    const QString text = QString::fromStdString("Nie można odtworzyć " + m_device->file + ": " + problem);
    m_device.reset();
    QTimer::singleShot(0, this, [text] { showDefaultErrorBox(text); });
}

TMediaPlayer::Device& TMediaPlayer::device() const
{
    if (!m_device)
        throw EMCIDeviceError("No MCI device open");
    return *m_device;
}

void TMediaPlayer::Play()
{
    Device& d = device();
    if (d.position == d.length) { // only ever once it has stopped there
        d.position = 0;
        ask("rewind");
    }
    if (d.playing || d.position >= d.length)
        return;
    d.playing = true;
    ask("play");
}

void TMediaPlayer::Stop()
{
    if (std::exchange(device().playing, false))
        ask("stop");
}

void TMediaPlayer::render(int frames)
{
    if (!m_device)
        return;
    start();
    m_device->process->waitForStarted();
    ask("render " + QByteArray::number(frames));
    while (m_device && m_device->unanswered > 0 && m_device->process->waitForReadyRead(10000)) {
    }
}
