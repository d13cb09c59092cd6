#include "platform/MediaPlayer.h"

#include "platform/MessageBoxes.h"
#include "tune/Tune.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstring>
#include <new>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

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

// The installed player, or one beside the program in the build tree.
QString playerProgram()
{
    const QDir folder(QCoreApplication::applicationDirPath());
    const QString installed = QDir::cleanPath(folder.filePath(QStringLiteral("../lib/tarvik/tarvik-tune")));
    const QString beside = folder.filePath(QStringLiteral("tarvik-tune"));
    return QFileInfo::exists(installed) || !QFileInfo::exists(beside) ? installed : beside;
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
    m_answer.setSingleShot(true);
    connect(&m_answer, &QTimer::timeout, this, [this] { lateProblem(m_waitingFor); });
}

// Closing the device: errors are of no interest any more.
TMediaPlayer::~TMediaPlayer()
{
    close();
}

void TMediaPlayer::close()
{
    m_answer.stop();
    if (!m_process)
        return;
    // Killed at once: a player caught by a hung sound server would not end
    // by itself, and one that plays has nothing to save.
    QProcess* process = std::exchange(m_process, nullptr);
    process->disconnect(this);
    process->kill();
    process->waitForFinished(100);
    process->deleteLater();
}

void TMediaPlayer::Open()
{
    // Whatever goes wrong below leaves no device open.
    close();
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
    const EngineOptions& options = engineOptions();
    QStringList arguments;
    try {
        try {
            m_length = parseMidiFile(readTuneFile(QFile::encodeName(path).toStdString())).lengthTicks;
        } catch (const TuneError& e) {
            throw EMCIDeviceError(cannotOpen(file) + e.what());
        }
        if (const std::string problem = problemBeforePlaying(options); !problem.empty())
            throw EMCIDeviceError("Nie można odtworzyć " + file + ": " + problem);
        if (!options.soundBank.empty())
            arguments << QStringLiteral("--bank") << QString::fromStdString(options.soundBank);
        for (const std::string& driver : options.audioDrivers)
            arguments << QStringLiteral("--driver") << QString::fromStdString(driver);
        for (const auto& [name, value] : options.settings)
            arguments << QStringLiteral("--set") << QString::fromStdString(name + "=" + value);
    } catch (const std::bad_alloc&) {
        throw EMCIDeviceError("Unknown error code");
    }
    m_file = file;
    m_position = 0;
    m_playing = false;
    m_unanswered.clear();
    m_toSend.clear();
    m_input.clear();
    m_framesComing = 0;
    m_errors.clear();

    m_process = new QProcess(this);
    m_process->setProgram(options.program.empty() ? playerProgram() : QString::fromStdString(options.program));
    m_process->setArguments(arguments << path);
    // The player ends with this process, even one that is killed.
    m_process->setChildProcessModifier([parent = getpid()] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
    });
    connect(m_process, &QProcess::started, this, [this] {
        m_process->write(std::exchange(m_toSend, {}));
    });
    connect(m_process, &QProcess::readyReadStandardOutput, this, &TMediaPlayer::read);
    connect(m_process, &QProcess::readyReadStandardError, this, [this] {
        m_errors = (m_errors + m_process->readAllStandardError()).right(2000);
    });
    connect(m_process, &QProcess::finished, this, &TMediaPlayer::ended);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            lateProblem("nie można uruchomić odtwarzacza melodii " + quoted(m_process->program()));
    });
    // The player starts once the event loop runs: after the window that
    // opens the tune at its creation is up.
    QTimer::singleShot(0, m_process, [this] { start(); });
}

void TMediaPlayer::start()
{
    if (m_process && m_process->state() == QProcess::NotRunning)
        m_process->start();
}

void TMediaPlayer::ask(const QByteArray& command, int frames)
{
    m_unanswered.push_back(frames);
    m_toSend += command + '\n';
    if (m_process->state() == QProcess::Running)
        m_process->write(std::exchange(m_toSend, {}));
}

void TMediaPlayer::read()
{
    m_input += m_process->readAllStandardOutput();
    while (m_process) {
        if (m_framesComing > 0) {
            const qsizetype size = m_framesComing * 2 * qsizetype(sizeof(float));
            if (m_input.size() < size)
                return;
            m_frames = m_input.left(size);
            m_input.remove(0, size);
            m_framesComing = 0;
            continue;
        }
        const qsizetype end = m_input.indexOf('\n');
        if (end < 0)
            return;
        const QByteArray line = m_input.left(end);
        m_input.remove(0, end + 1);
        heard(line);
    }
}

void TMediaPlayer::heard(const QByteArray& line)
{
    const qsizetype space = line.contains(' ') ? line.indexOf(' ') : line.size();
    const QByteArray word = line.left(space);
    const QByteArray rest = line.mid(space + 1);
    if (word == "ready") {
        m_answer.stop();
    } else if (word == "wait") {
        m_waitingFor = rest.toStdString();
        m_answer.start(kOutputAnswer);
    } else if (word == "problem") {
        lateProblem(rest.toStdString());
    } else if (word == "end") {
        heardAt(rest.toLongLong(), false);
    } else if (word == "done" && !m_unanswered.empty()) {
        m_framesComing = m_unanswered.front();
        m_unanswered.pop_front();
        heardAt(rest.split(' ').first().toLongLong(), rest.endsWith(" 1"));
    }
}

// Where the player stands, once it has done all that was asked; until then
// the tune stands where it was asked to start.
void TMediaPlayer::heardAt(std::int64_t tick, bool playing)
{
    if (!m_playing || !m_unanswered.empty())
        return;
    m_position = std::clamp<std::int64_t>(tick, 0, m_length);
    if (!playing || tick >= m_length)
        m_playing = false;
}

void TMediaPlayer::ended()
{
    read();
    if (!m_process)
        return; // it said why
    // The dynamic loader's words, when it could not load FluidSynth (or a
    // library that FluidSynth needs).
    const QByteArray loader = "error while loading shared libraries: ";
    if (const qsizetype at = m_errors.indexOf(loader); at >= 0)
        lateProblem("nie można załadować biblioteki FluidSynth: "
                    + m_errors.mid(at + loader.size()).trimmed().split('\n').first().toStdString());
    else
        lateProblem("odtwarzacz melodii niespodziewanie zakończył pracę");
}

void TMediaPlayer::lateProblem(const std::string& problem)
{
    if (!m_process)
        return;
    // The device is gone: from now on the player is as after a failed open.
    close();
    const QString text = QString::fromStdString("Nie można odtworzyć " + m_file + ": " + problem);
    QTimer::singleShot(0, this, [text] { showDefaultErrorBox(text); });
}

void TMediaPlayer::device() const
{
    if (!m_process)
        throw EMCIDeviceError("No MCI device open");
}

void TMediaPlayer::Play()
{
    device();
    if (m_position == m_length) {
        Stop();
        m_position = 0;
        ask("rewind");
    }
    if (m_playing || m_position >= m_length)
        return;
    m_playing = true;
    ask("play");
}

void TMediaPlayer::Stop()
{
    device();
    if (!m_playing)
        return;
    m_playing = false;
    ask("stop");
}

void TMediaPlayer::render(int frames, float* left, float* right)
{
    std::fill_n(left, frames, 0.0f);
    std::fill_n(right, frames, 0.0f);
    if (!m_process || frames <= 0)
        return;
    start();
    m_process->waitForStarted();
    m_frames.clear();
    ask("render " + QByteArray::number(frames), frames);
    while (m_process && m_frames.isEmpty() && m_process->waitForReadyRead(10000)) {
    }
    if (m_frames.size() == frames * 2 * qsizetype(sizeof(float))) {
        std::memcpy(left, m_frames.constData(), frames * sizeof(float));
        std::memcpy(right, m_frames.constData() + frames * sizeof(float), frames * sizeof(float));
    }
}
