// The tune through a real sound server: run by music_pulse.sh, which gives
// this program a private runtime folder; the test starts PulseAudio there
// itself, with a null sink named "out", and stops or restarts it as a test
// needs. The main window starts as the program starts it, with "muza.mid"
// from the working folder; what reaches the sink is recorded from its monitor.

#include "platform/Application.h"
#include "tune/Tune.h"
#include "platform/MediaPlayer.h"
#include "tests/EachFunction.h"
#include "tests/platform/BoxWatcher.h"
#include "tests/tune/DamagedBanks.h"
#include "tests/tune/MidiTrack.h"
#include "tests/ui/Processes.h"
#include "tests/ui/ProgramWindows.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include <csignal>

#include <sched.h>
#include <sys/mount.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr double kAudible = 0.01;
constexpr double kSilence = 1e-4;
// Seconds: at once, at the sink. The tune falls silent this soon after an
// untick, and is heard again this soon after a tick (2 and 35 ms here; with
// the server left to play out what it was given before, 130 and 155 ms).
constexpr double kAtOnce = 0.1;
// Seconds: longer than any pass of the event loop or end of the program, even
// on a loaded machine and in a sanitizer build; shorter than a wait on a hung
// server (2 s for an output to answer, or for ever). How soon the program
// really ends is for bench/close_time.sh to measure.
constexpr double kNoWait = 1.0;
// Seconds: the longest the open waits for the player to tell its output.
constexpr double kOutputWait = 0.5;

// A PulseAudio server of the test's own, started as every test script starts
// one (tests/pulse_server.sh), on the runtime folder that music_pulse.sh
// made.
class PulseServer {
public:
    ~PulseServer() { kill(); }

    // On the runtime folder, or at `socket` only.
    bool start(const QString& socket = {})
    {
        m_script.setProcessChannelMode(QProcess::SeparateChannels);
        m_script.start(QStringLiteral("bash"), {QStringLiteral(TARVIK_TESTS_DIR "/pulse_server.sh"),
                                                qEnvironmentVariable("XDG_RUNTIME_DIR"), socket});
        QElapsedTimer clock;
        clock.start();
        while (!m_script.canReadLine() && m_script.state() != QProcess::NotRunning && clock.elapsed() < 15000)
            m_script.waitForReadyRead(100);
        m_pid = m_script.readLine().trimmed().toInt();
        if (m_pid <= 0) {
            qWarning("PulseAudio did not start: %s", m_script.readAllStandardError().constData());
            return false;
        }
        return true;
    }

    // As a crash does.
    void kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGCONT);
        ::kill(m_pid, SIGKILL);
        m_pid = 0;
        m_script.waitForFinished(5000);
    }

    // As a server does that hangs: it still holds its socket, and answers
    // nothing.
    void hang() { ::kill(m_pid, SIGSTOP); }
    void resume() { ::kill(m_pid, SIGCONT); }

private:
    QProcess m_script;
    qint64 m_pid = 0;
};

// What the sink plays during the next `seconds`, leaving out the recorder's
// first quarter second. A recorder that records less fails the test (and
// gives no samples).
std::vector<float> recorded(double seconds)
{
    QProcess recorder;
    recorder.start(QStringLiteral("parec"), {QStringLiteral("--device=out.monitor"), QStringLiteral("--raw"),
                                             QStringLiteral("--format=float32le"), QStringLiteral("--rate=44100"),
                                             QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=20")});
    const qint64 skip = qint64(0.25 * 44100) * 8;
    const qint64 wanted = skip + qint64(seconds * 44100) * 8;
    QByteArray data;
    QElapsedTimer clock;
    clock.start();
    while (recorder.waitForStarted(5000) && data.size() < wanted && clock.elapsed() < qint64(seconds * 1000) + 5000) {
        recorder.waitForReadyRead(100);
        data += recorder.readAllStandardOutput();
        QCoreApplication::processEvents();
    }
    recorder.kill();
    recorder.waitForFinished();
    if (data.size() < wanted) {
        QTest::qFail(qPrintable(QStringLiteral("parec recorded %1 bytes of %2 within %3 s")
                                    .arg(data.size()).arg(wanted).arg(seconds + 5)),
                     __FILE__, __LINE__);
        return {};
    }
    std::vector<float> samples(static_cast<std::size_t>((wanted - skip) / 4));
    std::memcpy(samples.data(), data.constData() + skip, samples.size() * 4);
    return samples;
}

double rms(const float* samples, std::size_t count)
{
    double energy = 0;
    for (std::size_t i = 0; i < count; ++i)
        energy += double(samples[i]) * samples[i];
    return count > 0 ? std::sqrt(energy / double(count)) : std::nan("");
}

// The loudness of what the sink plays during the next `seconds`.
double recordedRms(double seconds)
{
    const std::vector<float> samples = recorded(seconds);
    return rms(samples.data(), samples.size());
}

// When the first audible quarter second comes within the next `seconds`,
// or -1.
double heardWithin(double seconds)
{
    const std::vector<float> samples = recorded(seconds);
    constexpr std::size_t kQuarter = 44100 / 4 * 2;
    for (std::size_t at = 0; at + kQuarter <= samples.size(); at += kQuarter / 5) {
        if (rms(samples.data() + at, kQuarter) > kAudible)
            return 0.25 + double(at) / (2 * 44100);
    }
    return -1;
}

// What the sink plays from before an action until `seconds` after it, from
// the recorder's first sample on, and when the action came: placed by when
// the recorder's data arrived, so by the recorder's own latency early rather
// than late (what follows the action is judged longer, not shorter).
struct Recording {
    std::vector<float> samples; // left and right in turn
    double actionAt = 0;        // seconds from the first sample

    // Seconds from the action to the last, or the first, sample after it
    // louder than -60 dBFS; -1: none.
    double lastSound() const { return sound(true); }
    double firstSound() const { return sound(false); }
    // The loudness of what plays from `from` seconds after the action on.
    double rmsFrom(double from) const
    {
        const std::size_t at = std::min(samples.size(), 2 * std::size_t((actionAt + from) * 44100));
        return rms(samples.data() + at, samples.size() - at);
    }

private:
    double sound(bool last) const
    {
        double found = -1;
        for (std::size_t i = 2 * std::size_t(std::ceil(actionAt * 44100)); i < samples.size(); ++i) {
            if (std::fabs(samples[i]) > 1e-3) {
                found = double(i / 2) / 44100 - actionAt;
                if (!last)
                    break;
            }
        }
        return found;
    }
};

Recording recordedAround(const std::function<void()>& action, double seconds)
{
    QProcess recorder;
    recorder.start(QStringLiteral("parec"), {QStringLiteral("--device=out.monitor"), QStringLiteral("--raw"),
                                             QStringLiteral("--format=float32le"), QStringLiteral("--rate=44100"),
                                             QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=20")});
    QByteArray data;
    QElapsedTimer clock;
    clock.start();
    // When the first sample played, as the least delayed data tells it.
    double start = 1e9;
    const auto read = [&] {
        recorder.waitForReadyRead(20);
        data += recorder.readAllStandardOutput();
        start = std::min(start, clock.nsecsElapsed() / 1e9 - double(data.size() / 8) / 44100);
        QCoreApplication::processEvents();
    };
    // A lead of a third of a second before the action.
    while (recorder.waitForStarted(5000) && data.size() < 44100 / 3 * 8 && clock.elapsed() < 10000)
        read();
    Recording out;
    out.actionAt = clock.nsecsElapsed() / 1e9 - start;
    if (data.size() >= 44100 / 3 * 8)
        action();
    const qint64 wanted = qint64((out.actionAt + seconds) * 44100) * 8;
    while (recorder.state() == QProcess::Running && data.size() < wanted && clock.elapsed() < 20000)
        read();
    recorder.kill();
    recorder.waitForFinished();
    if (data.size() < wanted) {
        QTest::qFail(qPrintable(QStringLiteral("parec recorded %1 bytes of %2").arg(data.size()).arg(wanted)),
                     __FILE__, __LINE__);
        return {};
    }
    out.samples.resize(std::size_t(wanted / 4));
    std::memcpy(out.samples.data(), data.constData(), out.samples.size() * 4);
    return out;
}

// Whether the server (the runtime folder's, or the one at `socket`) plays a
// stream of the program's, as it does while the tune's output is open.
bool streamAtTheServer(const QString& socket = {})
{
    QProcess pactl;
    QStringList arguments{QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")};
    if (!socket.isEmpty())
        arguments.prepend("--server=unix:" + socket);
    pactl.start(QStringLiteral("pactl"), arguments);
    return pactl.waitForFinished(2000) && !pactl.readAllStandardOutput().trimmed().isEmpty();
}

// Waits up to `seconds` for the server to play a stream of the program's (or,
// with `gone`, to play none).
bool streamWithin(double seconds, bool gone = false, const QString& socket = {})
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < qint64(seconds * 1000)) {
        if (streamAtTheServer(socket) != gone)
            return true;
        QTest::qWait(50);
    }
    return false;
}

// The times the tune's player has given up the processor to wait (the
// voluntary context switches of its threads): its wake-ups. -1: no player.
qint64 playerWakeUps()
{
    for (const ProcessStat& process : ownProcesses()) {
        QFile name(QStringLiteral("/proc/%1/comm").arg(process.pid));
        if (!name.open(QIODevice::ReadOnly) || name.readAll().trimmed() != "tarvik-tune")
            continue;
        qint64 switches = 0;
        const QString tasks = QStringLiteral("/proc/%1/task").arg(process.pid);
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile status(tasks + '/' + task + "/status");
            if (status.open(QIODevice::ReadOnly)) {
                for (const QByteArray& line : status.readAll().split('\n')) {
                    if (line.startsWith("voluntary_ctxt_switches:"))
                        switches += line.mid(24).trimmed().toLongLong();
                }
            }
        }
        return switches;
    }
    return -1;
}

} // namespace

class TestMusicPulse : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tuneHeardUntilUnticked();
    void serverRestartedWhileRunning();
    void endOnTheSink();
    void lateFailures_data();
    void lateFailures();
    void serverThatNeverAnswers_data();
    void serverThatNeverAnswers();
    void serverWhereLibpulseFindsIt_data();
    void serverWhereLibpulseFindsIt();
    void serverHangsDuringPlay();

private:
    // Builds the windows as the program entry does; nothing may be reported.
    void start()
    {
        m_windows = std::make_unique<ProgramWindows>();
        m_form = m_windows->main();
        for (const SeenBox& box : m_windows->startBoxes)
            qWarning("start-up box: %s", qPrintable(box.text));
        QVERIFY(m_windows->startBoxes.isEmpty());
        QVERIFY(m_form->MediaPlayer1->isOpen());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        // However busy the machine, the tune is listened to once it plays.
        QVERIFY2(streamWithin(10), "the tune's stream did not reach the server within 10 s");
    }

    // A click on "Muzyka"; no box may come up.
    void clickMuzyka(bool ticked)
    {
        BoxWatcher watcher;
        auto* muzyka = m_form->findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
        clickOn(muzyka);
        QCoreApplication::processEvents();
        for (const SeenBox& box : watcher.boxes)
            qWarning("box: %s", qPrintable(box.text));
        QVERIFY(watcher.boxes.isEmpty());
        QCOMPARE(muzyka->isChecked(), ticked);
    }

    void end()
    {
        m_form = nullptr;
        m_windows.reset();
    }

    // Ends the program's windows as the program ends them; returns the
    // seconds it took.
    double timedEnd()
    {
        QElapsedTimer clock;
        clock.start();
        end();
        return clock.nsecsElapsed() / 1e9;
    }

    // A click on "Muzyka" as a person makes it: the seconds until the
    // window has handled it, and the boxes it brought up.
    double timedClick(QList<SeenBox>* boxes = nullptr)
    {
        BoxWatcher watcher;
        QElapsedTimer clock;
        clock.start();
        clickOn(m_form->findChild<QCheckBox*>(QStringLiteral("CheckBox1")));
        QCoreApplication::processEvents();
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (boxes)
            *boxes = watcher.boxes;
        return seconds;
    }

public:
    static inline bool ownRunFolder = false; // a /run of the test's own, for the system-wide socket

private:
    std::unique_ptr<PulseServer> m_server;
    QString m_previousFolder;
    std::unique_ptr<ProgramWindows> m_windows;
    std::unique_ptr<StrayBoxes> m_strays;
    TForm1* m_form = nullptr;
};

void TestMusicPulse::init()
{
    m_strays = std::make_unique<StrayBoxes>();
    m_server = std::make_unique<PulseServer>();
    QVERIFY(m_server->start());
}

void TestMusicPulse::cleanup()
{
    const QStringList strays = std::exchange(m_strays, nullptr)->texts;
    end();
    m_server.reset();
    setMediaEngineOptions(EngineOptions{});
    qunsetenv("LD_LIBRARY_PATH");
    if (!m_previousFolder.isEmpty())
        QDir::setCurrent(m_previousFolder);
    m_previousFolder.clear();
    QVERIFY2(strays.isEmpty(), qPrintable("a box nobody expected: " + strays.join(" / ")));
}

namespace {

// The longest the event loop went without running a timer while waiting.
double longestStall(double seconds)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    timer.start();
    while (clock.elapsed() < qint64(seconds * 1000))
        QTest::qWait(20);
    longest = std::max(longest, clock.elapsed() - last);
    return longest / 1000.0;
}

// Waits up to `seconds` for the first box to come up while the window runs.
QList<SeenBox> boxesWithin(double seconds)
{
    BoxWatcher watcher;
    QElapsedTimer clock;
    clock.start();
    while (watcher.boxes.isEmpty() && clock.elapsed() < qint64(seconds * 1000))
        QTest::qWait(20);
    // A second box would come right after the first.
    QTest::qWait(300);
    return watcher.boxes;
}

} // namespace

// What the player program finds, with a sound server running: before it
// loads the bank (it cannot start, or its output does not open) as a failed
// open, before the window; the bank's failures after it, once the window is
// up. Either way the failure is shown once, and the player is left as after
// a failed open. A tune whose header counts fewer tracks than it holds is
// refused at the open, before the window.
void TestMusicPulse::lateFailures_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<bool>("beforeTheWindow");
    QTest::addColumn<QString>("message"); // %1: the folder of muza.mid

    // The box adds a full stop after a letter, not after a parenthesis.
    const QString play = QStringLiteral("Nie można odtworzyć „muza.mid”: ");
    QTest::newRow("FluidSynth cannot be loaded")
        << "library" << true << play + "nie można załadować biblioteki FluidSynth: %1/libfluidsynth.so.3: file too short.";
    QTest::newRow("no player program")
        << "no player" << true << play + "nie można uruchomić odtwarzacza melodii „/nonexistent/tarvik-tune”.";
    QTest::newRow("DLS header over random bytes")
        << "dls random" << false << play + "FluidSynth nie może wczytać banku brzmień „%1/bank.sf2”.";
    QTest::newRow("SF2 with its records zeroed")
        << "pdta zeroed" << false << play + "FluidSynth nie może wczytać banku brzmień „%1/bank.sf2”.";
    QTest::newRow("SF2 with samples past the sample data")
        << "samples past the data" << false
        << play + "bank brzmień „%1/bank.sf2” jest uszkodzony: jego próbki wskazują poza dane próbek.";
    QTest::newRow("server there, output does not open")
        << "no sink" << false << play + "nie można otworzyć wyjścia dźwięku (próbowano PulseAudio)";
    QTest::newRow("header counts fewer tracks than it holds")
        << "uncounted tracks" << true
        << "Nie można otworzyć „muza.mid”: plik MIDI jest uszkodzony: zawiera więcej ścieżek, niż podaje jego "
           "nagłówek (1)";
}

void TestMusicPulse::lateFailures()
{
    QFETCH(QString, setUp);
    QFETCH(bool, beforeTheWindow);
    QFETCH(QString, message);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = QDir(folder.path()).canonicalPath();
    QFile::copy(QStringLiteral(TARVIK_TUNE_PATH), path + "/muza.mid");
    EngineOptions options;
    if (setUp == "library") {
        // The dynamic loader finds a broken FluidSynth first.
        writeFile(path + "/libfluidsynth.so.3", {});
        qputenv("LD_LIBRARY_PATH", QFile::encodeName(path));
    } else if (setUp == "no player") {
        options.program = "/nonexistent/tarvik-tune";
    } else if (setUp == "no sink") {
        // The server is there (libpulse reaches it) and has no sink of that
        // name.
        options.audioDrivers = {"pulseaudio"};
        options.settings = {{"audio.pulseaudio.device", "tarvik_no_such_sink"}};
    } else if (setUp == "uncounted tracks") {
        auto tune = midiFile({MidiTrack().bytes(0, {0xFF, 0x51, 3, 0x07, 0xA1, 0x20}).end(),
                              MidiTrack().bytes(0, {0xC0, 0}).note(0, 60, 480).end(),
                              MidiTrack().bytes(0, {0xC1, 0}).note(0, 64, 480).end(),
                              MidiTrack().bytes(0, {0xC2, 0}).note(0, 67, 480).end()});
        tune[11] = 1;
        QFile::remove(path + "/muza.mid");
        writeFile(path + "/muza.mid", tune);
    } else {
        writeDamagedBank(setUp, path + "/bank.sf2");
        options.soundBank = (path + "/bank.sf2").toStdString();
    }
    setMediaEngineOptions(options);
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(path);
    if (message.contains("%1"))
        message = message.arg(path);

    m_windows = std::make_unique<ProgramWindows>();
    m_form = m_windows->main();
    QList<SeenBox> boxes = m_windows->startBoxes;
    QCOMPARE(m_form->MediaPlayer1->isOpen(), !beforeTheWindow);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    if (!beforeTheWindow) {
        QVERIFY(boxes.isEmpty());
        boxes = boxesWithin(5);
    } else {
        boxes += boxesWithin(1);
    }
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, message);
    QCOMPARE(boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(boxes.first().otherWindowsVisible, !beforeTheWindow);
    QVERIFY(!m_form->MediaPlayer1->isOpen());

    for (const bool ticked : {false, true}) {
        timedClick(&boxes);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().text, QStringLiteral("No MCI device open."));
        QCOMPARE(m_form->findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->isChecked(), ticked);
    }
}

namespace {

// A sound server over the network, named by PULSE_SERVER while it lives, that
// accepts connections (the system does, into its backlog) and answers nothing.
class SilentNetworkServer {
public:
    SilentNetworkServer() : m_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), m_saved(qgetenv("PULSE_SERVER"))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(m_fd, 16) != 0
            || getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            qFatal("cannot listen on the loopback");
        qputenv("PULSE_SERVER", "tcp:127.0.0.1:" + QByteArray::number(ntohs(address.sin_port)));
    }
    ~SilentNetworkServer()
    {
        if (m_saved.isNull())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", m_saved);
        close(m_fd);
    }

private:
    int m_fd;
    QByteArray m_saved;
};

} // namespace

// A server that accepts the connection and then answers nothing: the local
// one stopped, or one over the network. The open waits no longer than it
// waits for any player to tell its output: the window comes, takes input at
// once, and the player's answer comes in one box after it, once its output
// has had its 2 s (not after the outputs after it have had theirs too), in
// words that name what was tried; the program ends at once.
void TestMusicPulse::serverThatNeverAnswers_data()
{
    QTest::addColumn<bool>("overTheNetwork");
    QTest::newRow("the local server hung") << false;
    QTest::newRow("a server over the network") << true;
}

void TestMusicPulse::serverThatNeverAnswers()
{
    QFETCH(bool, overTheNetwork);
    std::optional<SilentNetworkServer> network;
    if (overTheNetwork)
        network.emplace();
    else
        m_server->hang();
    QElapsedTimer clock;
    clock.start();
    m_windows = std::make_unique<ProgramWindows>();
    m_form = m_windows->main();
    QVERIFY(m_windows->startBoxes.isEmpty());
    QVERIFY(m_form->MediaPlayer1->isOpen());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    const double shown = clock.nsecsElapsed() / 1e9;
    qInfo("window shown after %.3f s", shown);
    QVERIFY2(shown < kOutputWait + kNoWait, qPrintable(QString::number(shown)));

    QList<SeenBox> boxes;
    QVERIFY2(timedClick(&boxes) < kNoWait, "a click waited for the sound server");
    QVERIFY(boxes.isEmpty());
    const double stall = longestStall(0.5);
    QVERIFY2(stall < kNoWait, qPrintable(QString::number(stall)));

    const double answer = kOutputAnswer.count() / 1000.0;
    boxes = boxesWithin(2 * answer + 3);
    const double told = clock.nsecsElapsed() / 1e9 - 0.3; // boxesWithin waits 0.3 s for a second one
    qInfo("told after %.3f s", told);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, QStringLiteral("Nie można odtworzyć „muza.mid”: serwer dźwięku nie odpowiedział w "
                                                "ciągu 2 sekund (próbowano PulseAudio)"));
    QVERIFY2(told >= answer && told < 2 * answer, qPrintable(QString::number(told)));
    QVERIFY(boxes.first().otherWindowsVisible);
    QVERIFY(!m_form->MediaPlayer1->isOpen());
    timedClick(&boxes);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, QStringLiteral("No MCI device open."));

    const double ended = timedEnd();
    QVERIFY2(ended < kNoWait, qPrintable(QString::number(ended)));
}

// The server stops answering while the tune plays: clicks are handled at
// once, the window never waits for the server (not when the output is closed
// after two silent seconds either), and the program ends at once.
void TestMusicPulse::serverHangsDuringPlay()
{
    start();
    QVERIFY(recordedRms(1.0) > kAudible);
    m_server->hang();
    QTest::qWait(300);

    QList<SeenBox> boxes;
    const double untick = timedClick(&boxes);
    QVERIFY2(untick < kNoWait, qPrintable(QString::number(untick)));
    QVERIFY(boxes.isEmpty());
    // The player closes its output after two silent seconds, without
    // waiting on the server.
    const double stall = longestStall(3.0);
    QVERIFY2(stall < kNoWait, qPrintable(QString::number(stall)));
    const double tick = timedClick(&boxes);
    QVERIFY2(tick < kNoWait, qPrintable(QString::number(tick)));
    QVERIFY(boxes.isEmpty());
    QVERIFY(longestStall(1.0) < kNoWait);

    const double ended = timedEnd();
    QVERIFY2(ended < kNoWait, qPrintable(QString::number(ended)));
}

// Unticked, the tune falls silent at once at the sink; ticked again soon,
// it is heard again at once (a tune of the test's own, which starts a note
// every 25 ms: whenever it goes on, a note begins). Left unticked, its stream
// leaves the server once the output has been idle (so the sink may suspend),
// and the player sleeps; ticked then, it is heard again.
void TestMusicPulse::tuneHeardUntilUnticked()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    MidiTrack notes;
    notes.bytes(0, {0xC0, 0});
    for (int i = 0; i < 40 * 30; ++i)
        notes.note(0, 60 + i % 12, 24);
    writeFile(folder.filePath("muza.mid"), midiFile({notes.end()}));
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(folder.path());
    start();
    const double playing = recordedRms(1.5);
    qInfo("playing: RMS %.5f", playing);
    QVERIFY2(playing > kAudible, qPrintable(QString::number(playing)));

    const Recording stop = recordedAround([&] { clickMuzyka(false); }, 1.0);
    qInfo("the tune sounded on for %.3f s after the untick", stop.lastSound());
    QVERIFY2(stop.lastSound() < kAtOnce, qPrintable(QString::number(stop.lastSound())));
    QVERIFY2(stop.rmsFrom(kAtOnce) < kSilence, qPrintable(QString::number(stop.rmsFrom(kAtOnce))));
    const Recording resume = recordedAround([&] { clickMuzyka(true); }, 1.0);
    qInfo("the tune was heard again %.3f s after the tick", resume.firstSound());
    QVERIFY2(resume.firstSound() >= 0 && resume.firstSound() < kAtOnce, qPrintable(QString::number(resume.firstSound())));
    QVERIFY2(resume.rmsFrom(kAtOnce) > kAudible, qPrintable(QString::number(resume.rmsFrom(kAtOnce))));

    clickMuzyka(false);
    QVERIFY2(streamWithin(5, true), "the tune's stream stayed at the server");
    const qint64 wakeUps = playerWakeUps();
    QTest::qWait(1000);
    qInfo("the player woke %lld times in 1 s without its output", playerWakeUps() - wakeUps);
    QVERIFY(wakeUps >= 0);
    QVERIFY2(playerWakeUps() - wakeUps <= 2, qPrintable(QString::number(playerWakeUps() - wakeUps)));
    clickMuzyka(true);
    QVERIFY2(heardWithin(2.0) >= 0, "the tune was not heard again once its output had been closed");

    // Ending while the tune plays closes the device on the way (and, under
    // AddressSanitizer, leaves nothing behind).
    end();
    const double ended = recordedRms(0.5);
    QVERIFY2(ended < kSilence, qPrintable(QString::number(ended)));
}

// The sound server goes away while the tune plays (a crash, an update) and
// comes back 2.5 s later: while it is gone the clicks report nothing and the
// player tries it again once a second (counted by a socket that takes the
// server's place meanwhile, and closes each connection); once it is back,
// the tune is heard again by itself, with no click.
void TestMusicPulse::serverRestartedWhileRunning()
{
    start();
    QVERIFY(recordedRms(1.0) > kAudible);

    QElapsedTimer gone;
    gone.start();
    m_server->kill();
    const QByteArray path = QFile::encodeName(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/pulse/native");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(std::size_t(path.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ::unlink(path.constData());
    QVERIFY(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(listener, 16) == 0);
    clickMuzyka(false);
    clickMuzyka(true);
    int tries = 0;
    while (gone.elapsed() < 2500) {
        pollfd waiting{listener, POLLIN, 0};
        if (poll(&waiting, 1, 20) > 0) {
            for (int connection; (connection = accept(listener, nullptr, nullptr)) >= 0; ++tries)
                close(connection);
        }
        QCoreApplication::processEvents();
    }
    close(listener);
    ::unlink(path.constData());
    qInfo("the player tried the server %d times in the 2.5 s it was away", tries);
    // The play's own try, then one a second.
    QVERIFY2(tries >= 2 && tries <= 5, qPrintable(QString::number(tries)));

    QVERIFY(m_server->start());
    const double back = heardWithin(3.0);
    qInfo("heard again %.2f s after the server came back", back);
    QVERIFY2(back >= 0, "the tune was not heard within 3 s of the server's return");
}

// A short tune of the test's own, played to its end on the sink: silence
// after it, "Muzyka" off changes nothing, on plays it again from its start.
void TestMusicPulse::endOnTheSink()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    writeFile(folder.filePath("muza.mid"), steadyTune(1));
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(folder.path());
    start();
    TMediaPlayer* player = m_form->MediaPlayer1;
    QVERIFY(player->length() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(player->position() == player->length(), 10000);
    QTest::qWait(500); // the last note's release
    const double after = recordedRms(1.0);
    QVERIFY2(after < kSilence, qPrintable(QString::number(after)));

    clickMuzyka(false);
    QVERIFY(recordedRms(0.5) < kSilence);
    clickMuzyka(true);
    const double again = heardWithin(1.0);
    QVERIFY2(again >= 0, "the tune was not heard again after its end");
    QTRY_VERIFY_WITH_TIMEOUT(player->position() == player->length(), 10000);
    QVERIFY(player->isOpen());
}

namespace {

// An X server of the test's own, for DISPLAY while it lives.
class XServer {
public:
    XServer() : m_saved(qgetenv("DISPLAY"))
    {
        m_xvfb.setStandardErrorFile(QProcess::nullDevice());
        // (It keeps the root window's properties when its last client leaves.)
        m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                              QStringLiteral("tcp"), QStringLiteral("-noreset")});
        QElapsedTimer clock;
        clock.start();
        while (!m_xvfb.canReadLine() && m_xvfb.state() != QProcess::NotRunning && clock.elapsed() < 10000)
            m_xvfb.waitForReadyRead(100);
        display = ":" + m_xvfb.readLine().trimmed();
        qputenv("DISPLAY", display.toUtf8());
    }
    ~XServer()
    {
        m_xvfb.kill();
        m_xvfb.waitForFinished();
        if (m_saved.isNull())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", m_saved);
    }

    QString display;

private:
    QProcess m_xvfb;
    QByteArray m_saved;
};

// A variable of this process (and of the players it starts) set, or with an
// empty value unset, while it lives.
class Variable {
public:
    Variable(const char* name, const QByteArray& value) : m_name(name), m_saved(qgetenv(name))
    {
        value.isEmpty() ? qunsetenv(name) : qputenv(name, value);
    }
    ~Variable() { m_saved.isNull() ? qunsetenv(m_name) : qputenv(m_name, m_saved); }

private:
    const char* m_name;
    QByteArray m_saved;
};

// A folder of this user's own, as libpulse wants its runtime folder.
bool privateFolder(const QString& path)
{
    return QDir().mkpath(path) && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                   QFileDevice::ExeOwner);
}

} // namespace

// Wherever libpulse finds its server, the tune plays there, with no box: the
// open asks libpulse (through the player) and restates none of its rules. With
// no server anywhere (and no sound card), the open fails before the window.
void TestMusicPulse::serverWhereLibpulseFindsIt_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("the runtime folder's socket") << "runtime folder";
    QTest::newRow("PULSE_SERVER") << "PULSE_SERVER";
    QTest::newRow("client.conf's default-server") << "client.conf";
    QTest::newRow("the X11 root window's PULSE_SERVER, over ssh") << "X11";
    QTest::newRow("a runtime folder whose socket's name is cut") << "long runtime folder";
    QTest::newRow("the system-wide socket") << "system";
    QTest::newRow("no server anywhere") << "none";
}

void TestMusicPulse::serverWhereLibpulseFindsIt()
{
    QFETCH(QString, where);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Only the row's server is there; the runtime folder's is stopped but in
    // its own row.
    QString socket = runtime + "/elsewhere/native";
    std::optional<Variable> variable, config, runtimeFolder;
    std::optional<XServer> x;
    if (where == "runtime folder") {
        socket.clear();
    } else if (where == "PULSE_SERVER") {
        variable.emplace("PULSE_SERVER", "unix:" + QFile::encodeName(socket));
    } else if (where == "client.conf") {
        // The user's own file, as libpulse reads it when no other is named.
        const QString home = qEnvironmentVariable("HOME");
        QVERIFY(QDir().mkpath(home + "/.config/pulse"));
        QFile conf(home + "/.config/pulse/client.conf");
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("autospawn = no\ndefault-server = unix:" + QFile::encodeName(socket) + "\n");
        conf.close();
        config.emplace("PULSE_CLIENTCONFIG", QByteArray());
    } else if (where == "X11") {
        // libpulse reads it in a session over ssh, with X forwarded, only.
        variable.emplace("SSH_CONNECTION", "192.0.2.1 50000 192.0.2.2 22");
        x.emplace();
        QVERIFY(!x->display.isEmpty() && x->display != ":");
        QCOMPARE(QProcess::execute(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-f"),
                                                             QStringLiteral("PULSE_SERVER"), QStringLiteral("8s"),
                                                             QStringLiteral("-set"), QStringLiteral("PULSE_SERVER"),
                                                             "unix:" + socket}),
                 0);
    } else if (where == "long runtime folder") {
        // Longer than a socket's name holds: server and clients cut it alike.
        socket = runtime + "/" + QString(100, 'r') + "/pulse/native";
    } else if (where == "system") {
        if (!ownRunFolder)
            QSKIP("the system-wide socket needs a /run of the test's own, which only root can mount");
        socket = "/run/pulse/native";
    }
    QVERIFY(socket.isEmpty() || privateFolder(QFileInfo(socket).path()));
    m_server.reset();
    m_server = std::make_unique<PulseServer>();
    if (where == "none") {
        if (QDir(QStringLiteral("/dev/snd")).entryList({QStringLiteral("pcmC*p")}, QDir::System).size() > 0)
            QSKIP("this machine has a sound card");
    } else {
        QVERIFY(m_server->start(socket));
    }
    if (where == "long runtime folder")
        runtimeFolder.emplace("XDG_RUNTIME_DIR", QFile::encodeName(QFileInfo(socket).path().chopped(6)));

    m_windows = std::make_unique<ProgramWindows>();
    m_form = m_windows->main();
    if (where == "none") {
        QCOMPARE(m_windows->startBoxes.size(), 1);
        QCOMPARE(m_windows->startBoxes.first().text,
                 QStringLiteral("Nie można odtworzyć „muza.mid”: nie można otworzyć wyjścia dźwięku (próbowano "
                                "PulseAudio i ALSA)"));
        QVERIFY(!m_windows->startBoxes.first().otherWindowsVisible);
        QVERIFY(!m_form->MediaPlayer1->isOpen());
        return;
    }
    for (const SeenBox& box : m_windows->startBoxes)
        qWarning("start-up box: %s", qPrintable(box.text));
    QVERIFY(m_windows->startBoxes.isEmpty());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QVERIFY2(streamWithin(10, false, socket), "the tune's stream did not reach the server within 10 s");
    QVERIFY(m_form->MediaPlayer1->isOpen());
}

int main(int argc, char* argv[])
{
    // The system-wide socket's folder, /run/pulse, of this test's own: a /run
    // of its own, in a mount namespace of its own (before any thread starts).
    if (geteuid() == 0 && unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") == 0)
        TestMusicPulse::ownRunFolder = true;
    TApplication application(argc, argv);
    TestMusicPulse test;
    return execEachFunction(&test, argc, argv);
}

#include "tst_music_pulse.moc"
