#include "platform/MediaPlayer.h"

#include "platform/MessageBoxes.h"
#include "tune/Tune.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>

#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A player that has said neither "ready" nor what keeps it from playing
// this long after its start (loading the bank took up to 3.3 s on a machine
// loaded far beyond its cores, each output tried is given 2 s), or that
// leaves a command this long without an answer, is given up.
constexpr int kStartBound = 10000;
constexpr int kAnswerBound = 5000;
// How long the open waits for the player to say whether its audio output
// opened (it does so before it loads the bank; here about 10 ms after its
// start): what keeps it from playing by then is told before the window.
constexpr int kOutputVerdict = 500;
// No answer of the player is longer (a problem naming a bank's path, at
// most PATH_MAX, is the longest), and of its standard error only the
// beginning is kept: enough for the dynamic loader's line.
constexpr qsizetype kLongestLine = 16 * 1024;
constexpr qsizetype kKeptErrors = 4 * 1024;
// What the player says is cut to this many characters for its box, which
// then fits a 1024 x 768 screen with its button; a run of this many without
// a space is given a place to wrap.
constexpr qsizetype kLongestText = 1000;
constexpr qsizetype kLongestRun = 60;

const std::string kNotAnswering = "odtwarzacz melodii nie odpowiada";
const std::string kNotUnderstood = "odtwarzacz melodii odpowiedział niezrozumiale";

EngineOptions g_options;

std::string quoted(const QString& path)
{
    return "\u201E" + QDir::toNativeSeparators(path).toStdString() + "\u201D";
}

std::string cannotOpen(const std::string& file)
{
    return "Nie można otworzyć " + file + ": ";
}

bool present(const QByteArray& path)
{
    struct stat info {};
    if (::stat(path.constData(), &info) == 0)
        return !S_ISDIR(info.st_mode);
    return errno != ENOENT && errno != ENOTDIR;
}

// A file in memory that holds the bytes and never changes its size (nor,
// with F_SEAL_WRITE, its bytes): the player reads the tune that was checked
// here, whatever happens to the tune's file meanwhile, and writes its
// standard error into a file of its own that keeps the beginning, however
// much it writes (nothing of it is read while it runs).
bool filled(int fd, const std::vector<std::uint8_t>& bytes, int seals)
{
    // A write to a file in memory writes all it is given, or fails.
    return fd >= 0 && ::pwrite(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size())
           && ::fcntl(fd, F_ADD_SEALS, seals | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0;
}

int sealedCopy(const std::vector<std::uint8_t>& bytes, int seals)
{
    const int fd = ::memfd_create("tarvik", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd >= 0 && !filled(fd, bytes, seals)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The player's words as a person can read them: without control
// characters, nor the marks that reorder text ("abc.exe" shown as
// "exe.cba"), cut to a box that fits the screen, and a long run without a
// space given places to wrap (Qt would widen the box past a small screen
// for it, and show one line of it). Bytes that are not UTF-8 have been
// replaced as the text was decoded.
QString readable(QString text)
{
    text.removeIf([](QChar c) {
        switch (c.direction()) {
        case QChar::DirLRE: case QChar::DirRLE: case QChar::DirLRO: case QChar::DirRLO: case QChar::DirPDF:
        case QChar::DirLRI: case QChar::DirRLI: case QChar::DirFSI: case QChar::DirPDI:
            return true;
        default:
            return c.category() == QChar::Other_Control;
        }
    });
    if (text.size() > kLongestText)
        text = text.left(kLongestText - text[kLongestText - 1].isHighSurrogate()) + u'\u2026';
    static const QRegularExpression run(QStringLiteral("(\\S{%1})").arg(kLongestRun));
    return text.replace(run, QStringLiteral("\\1\u200B"));
}

QByteArray descriptorPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

} // namespace

void setMediaEngineOptions(const EngineOptions& options)
{
    g_options = options;
}

QByteArray programFolder()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path);
    const QByteArray file = n > 0 && n < ssize_t(sizeof path) ? QByteArray(path, n) : QByteArray();
    return file.left(std::max<qsizetype>(file.lastIndexOf('/'), 0));
}

QByteArray findMediaFile(const QByteArray& name, const QByteArray& programFolder)
{
    if (name.isEmpty())
        return {};
    const QByteArray installed = TARVIK_DATA_FROM_PROGRAM;
    QList<QByteArray> candidates{name};
    if (!name.contains('/') && !programFolder.isEmpty())
        candidates << programFolder + '/' + name
                   << (installed.startsWith('/') ? installed : programFolder + '/' + installed) + '/' + name;
    const auto found = std::find_if(candidates.begin(), candidates.end(), present);
    return found == candidates.end() ? QByteArray() : *found;
}

namespace {

// Ends whatever it started, which may hold its pipes; the player leads its
// group.
void endGroup(qint64 group)
{
    if (group > 0)
        ::kill(pid_t(-group), SIGKILL);
}

// At the application's end, a player still taking its synthesiser down is
// ended with its group, before its process object goes with the
// application (which would kill it too, with a warning on the terminal).
void endPlayersLeft()
{
    for (QProcess* process : QCoreApplication::instance()->findChildren<QProcess*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (const qint64 group = process->property("tarvik.group").toLongLong();
            group && process->state() != QProcess::NotRunning) {
            endGroup(group);
            process->waitForFinished(100);
        }
    }
}

} // namespace

// Its input closed, the player takes its synthesiser down and ends by
// itself, not waited for: the window goes on meanwhile (at the close, the
// application takes its windows down). Once it has ended, whatever it
// started goes too; one still running at the application's end is ended
// there.
TMediaPlayer::Device::~Device()
{
    if (process) {
        delete bound;
        process->disconnect();
        process->closeWriteChannel();
        // What it still writes is dropped: a player that floods its output
        // must not fill this process meanwhile.
        process->closeReadChannel(QProcess::StandardOutput);
        static const bool once = (qAddPostRoutine(endPlayersLeft), true);
        (void)once;
        process->setParent(QCoreApplication::instance());
        process->setProperty("tarvik.group", group);
        const auto ended = [process = process, group = group] {
            endGroup(group);
            process->deleteLater();
        };
        if (process->state() == QProcess::NotRunning) {
            ended();
        } else {
            QObject::connect(process, &QProcess::finished, process, ended);
            // (One that never started signals no end.)
            QObject::connect(process, &QProcess::errorOccurred, process, [ended](QProcess::ProcessError error) {
                if (error == QProcess::FailedToStart)
                    ended();
            });
        }
    }
    for (const int fd : {tune, errors, program}) {
        if (fd >= 0)
            ::close(fd);
    }
}

TMediaPlayer::TMediaPlayer(QObject* owner) : QObject(owner), m_prepared(prepare()) {}

TMediaPlayer::~TMediaPlayer() = default;

// The player program, started as the player is made, before the open: it
// takes longer to link FluidSynth and open its audio output than the window
// takes to be built, and the open then need not wait for it. It reads the
// tune only once the open has put it in its file.
std::unique_ptr<TMediaPlayer::Device> TMediaPlayer::prepare()
{
    auto device = std::make_unique<Device>();
    device->options = g_options;
    device->waitsLeft = int(g_options.audioDrivers.size());
    device->tune = ::memfd_create("muza.mid", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    device->errors = sealedCopy(std::vector<std::uint8_t>(kKeptErrors), 0);
    QStringList arguments{QString::fromLatin1(descriptorPath(device->tune)), QString::fromStdString(g_options.soundBank),
                          QString()};
    for (const std::string& driver : g_options.audioDrivers)
        arguments[2] += (arguments[2].isEmpty() ? "" : ",") + QString::fromStdString(driver);
    for (const auto& [name, value] : g_options.settings)
        arguments << QString::fromStdString(name + "=" + value);

    // The player installed with the program, beside it in the build tree. A
    // path that Qt cannot give back as it is (a folder whose name is not
    // UTF-8) is started through the player's open file only: the name Qt
    // makes of it is another path, which somebody else may own.
    const QByteArray folder = programFolder();
    const QByteArray installed = TARVIK_PLAYER_FROM_PROGRAM;
    const QByteArray program = !g_options.program.empty() ? QByteArray::fromStdString(g_options.program)
                               : present(folder + "/tarvik-tune") ? folder + "/tarvik-tune"
                               : installed.startsWith('/')        ? installed
                                                                  : folder + '/' + installed;
    const QString name = QFile::decodeName(program);
    const bool named = QFile::encodeName(name) == program;
    if (!named)
        device->program = ::open(program.constData(), O_PATH | O_CLOEXEC);
    QProcess* process = device->process = new QProcess(this);
    process->setObjectName(name);
    process->setProgram(named ? name : device->program >= 0 ? QString::fromLatin1(descriptorPath(device->program)) : QString());
    process->setArguments(arguments);
    // The player ends with this process, even one that is killed, and in a
    // process group of its own, which ends with the device; it reads the
    // tune from the descriptor it inherits.
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setChildProcessModifier([parent = getpid(), tune = device->tune, errors = device->errors] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent || ::setpgid(0, 0) != 0 || ::fcntl(tune, F_SETFD, 0) != 0
            || ::dup2(errors, STDERR_FILENO) < 0)
            _exit(1);
    });
    device->bound = new QTimer(process);
    device->bound->setSingleShot(true);
    if (device->tune >= 0 && device->errors >= 0) {
        process->start();
        device->group = process->processId();
    }
    return device;
}

void TMediaPlayer::Open()
{
    // Whatever goes wrong below leaves no device open; a player started for
    // other options than those in force is started again.
    m_device.reset();
    std::unique_ptr<Device> device = std::move(m_prepared);
    if (!device || device->options != g_options)
        device = prepare();
    if (FileName.isEmpty())
        throw EMCIDeviceError("Nie można otworzyć pliku: nie podano jego nazwy");
    const QByteArray path = findMediaFile(QFile::encodeName(FileName), programFolder());
    if (path.isEmpty())
        throw EMCIDeviceError(cannotOpen(quoted(FileName)) + "nie ma takiego pliku");
    device->file = quoted(QFile::decodeName(path));

    // The device is chosen from the extension; FluidSynth plays MIDI files.
    const QString suffix = QFileInfo(QFile::decodeName(path)).suffix();
    if (suffix.isEmpty())
        throw EMCIDeviceError(cannotOpen(device->file) + "nazwa pliku nie ma rozszerzenia, po którym można poznać rodzaj pliku");
    if (suffix.toLower() != QLatin1String("mid") && suffix.toLower() != QLatin1String("midi"))
        throw EMCIDeviceError(cannotOpen(device->file) + "plików typu ." + suffix.toStdString() + " nie można odtwarzać");
    try {
        std::vector<std::uint8_t> bytes;
        try {
            bytes = readTuneFile(path.toStdString());
            device->length = parseMidiFile(bytes);
        } catch (const TuneError& e) {
            throw EMCIDeviceError(cannotOpen(device->file) + e.what());
        }
        if (const std::string problem = soundBankProblem(g_options.soundBank); !problem.empty())
            throw EMCIDeviceError("Nie można odtworzyć " + device->file + ": " + problem);
        if (!filled(device->tune, bytes, F_SEAL_WRITE))
            throw EMCIDeviceError("Unknown error code");
    } catch (const std::bad_alloc&) {
        throw EMCIDeviceError("Unknown error code");
    }

    QProcess* process = device->process;
    connect(device->bound, &QTimer::timeout, this, [this] {
        lateProblem(m_device->waitingFor.empty() ? kNotAnswering : m_device->waitingFor);
    });
    connect(process, &QProcess::started, this, &TMediaPlayer::started);
    connect(process, &QProcess::readyReadStandardOutput, this, &TMediaPlayer::read);
    connect(process, &QProcess::finished, this, &TMediaPlayer::ended);
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            lateProblem("nie można uruchomić odtwarzacza melodii " + quoted(m_device->process->objectName()));
    });
    device->toSend = "open\n";
    m_device = std::move(device);
    awaitOutput();
}

// The player says first whether its audio output opened, libpulse finding
// its server as it does, and the open waits for that: a player that cannot
// start or load FluidSynth, or finds no output at all, is a failed open, told
// before the window. Its later answers are read as the event loop runs.
void TMediaPlayer::awaitOutput()
{
    m_opening = true;
    QProcess* process = m_device->process;
    if (process->state() == QProcess::Running) // (told before the open heard it)
        started();
    QElapsedTimer waited;
    waited.start();
    read();
    while (m_device && !m_device->outputKnown && waited.elapsed() < kOutputVerdict
           && process->waitForReadyRead(int(kOutputVerdict - waited.elapsed()))) {
    }
    // Ended, or never started, before the open heard it.
    if (m_device && process->state() == QProcess::NotRunning) {
        if (process->error() == QProcess::FailedToStart)
            lateProblem("nie można uruchomić odtwarzacza melodii " + quoted(process->objectName()));
        else
            ended();
    }
    m_opening = false;
    if (!m_openProblem.empty())
        throw EMCIDeviceError(std::exchange(m_openProblem, {}));
    if (process->canReadLine()) // said already, and not signalled again
        QTimer::singleShot(0, process, [this] { read(); });
}

void TMediaPlayer::started()
{
    m_device->bound->start(kStartBound);
    m_device->process->write(std::exchange(m_device->toSend, {}));
}

void TMediaPlayer::ask(const QByteArray& command)
{
    Device& d = *m_device;
    ++d.unanswered;
    d.toSend += command + '\n';
    if (d.ready && !d.bound->isActive())
        d.bound->start(kAnswerBound);
    if (d.process->state() == QProcess::Running)
        d.process->write(std::exchange(d.toSend, {}));
}

// After each answer, the next command outstanding has its own time.
void TMediaPlayer::answered()
{
    if (m_device->unanswered > 0)
        m_device->bound->start(kAnswerBound);
    else
        m_device->bound->stop();
}

// What the player says, a line at a time; a line that no player says ends it
// as broken.
void TMediaPlayer::read()
{
    for (Device* d = m_device.get(); d && d == m_device.get();) {
        if (!d->process->canReadLine()) {
            if (d->process->bytesAvailable() > kLongestLine)
                lateProblem(kNotUnderstood);
            return;
        }
        const QByteArray line = d->process->readLine(kLongestLine + 2);
        const QList<QByteArray> words = line.chopped(1).split(' ');
        const QByteArray rest = line.chopped(1).mid(words[0].size() + 1);
        // Where the player stands, once it has done all that was asked (a
        // stop too: the tune may have reached its end before it came); until
        // then the tune stands where it was asked to start.
        const auto heardAt = [d](std::int64_t tick, bool playing) {
            if (d->unanswered == 0) {
                d->position = std::clamp<std::int64_t>(tick, 0, d->length);
                d->playing = playing && tick < d->length;
            }
        };
        if (!line.endsWith('\n')) {
            lateProblem(kNotUnderstood);
        } else if (words[0] == "output" && !d->outputKnown) {
            // The bank's load that follows has the start's bound again; what
            // the player says after this is told after the window.
            d->outputKnown = true;
            if (!std::exchange(d->waitingFor, {}).empty())
                d->bound->start(kStartBound);
            if (m_opening)
                return;
        } else if (words[0] == "ready" && !d->ready) {
            d->ready = d->outputKnown = true;
            d->waitingFor.clear();
            answered();
        } else if (words[0] == "wait" && !d->ready && d->waitsLeft-- > 0) {
            // Told unless "ready" or another output's try comes first.
            d->waitingFor = rest.toStdString();
            d->bound->start(kOutputAnswer);
        } else if (words[0] == "problem") {
            lateProblem(rest.toStdString());
        } else if (words[0] == "end" && d->ready && d->endsDue > 0) {
            --d->endsDue;
            heardAt(rest.toLongLong(), false);
        } else if (words[0] == "done" && words.size() == 3 && d->ready && d->unanswered > 0) {
            --d->unanswered;
            heardAt(words[1].toLongLong(), words[2] == "1");
            answered();
        } else {
            lateProblem(kNotUnderstood);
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
    QByteArray errors(kKeptErrors, '\0');
    errors.resize(std::max<ssize_t>(::pread(m_device->errors, errors.data(), kKeptErrors, 0), 0));
    errors = errors.left(errors.indexOf('\0'));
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
    // A player given up is not waited for (one that floods would be read
    // meanwhile).
    const QString text = readable(QString::fromStdString("Nie można odtworzyć " + m_device->file + ": " + problem));
    m_device->process->kill();
    m_device.reset();
    if (m_opening)
        m_openProblem = text.toStdString();
    else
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
    ++d.endsDue;
    ask("play");
}

void TMediaPlayer::Stop()
{
    if (std::exchange(device().playing, false))
        ask("stop");
}

bool TMediaPlayer::render(int frames)
{
    if (!m_device)
        return false;
    m_device->process->waitForStarted(kStartBound);
    if (!m_device)
        return false;
    ask("render " + QByteArray::number(frames));
    // The event loop's bounds, kept here where no event loop runs.
    while (m_device && m_device->unanswered > 0) {
        const int left = m_device->bound->isActive() ? m_device->bound->remainingTime() : kAnswerBound;
        if (!m_device->process->waitForReadyRead(std::max(left, 1)) && m_device
            && m_device->process->state() == QProcess::Running && m_device->bound->remainingTime() <= 0)
            lateProblem(kNotAnswering);
    }
    return m_device != nullptr;
}
