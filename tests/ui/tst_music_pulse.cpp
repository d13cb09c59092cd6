// The tune through a real sound server: run by music_pulse.sh, which gives
// this program a private runtime folder; the test starts PulseAudio there
// itself, with a null sink named "out", and stops or restarts it as a test
// needs. The main window starts as the program starts it, with "muza.mid"
// from the working folder; what reaches the sink is recorded from its monitor.

#include "platform/Application.h"
#include "platform/MediaPlayer.h"
#include "tests/platform/BoxWatcher.h"
#include "tests/ui/ProgramWindows.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <cstring>
#include <memory>

#include <sys/resource.h>

namespace {

constexpr double kAudible = 0.01;
constexpr double kSilence = 1e-4;

bool serverAnswers()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
}

// A PulseAudio server of the test's own, on the runtime folder that
// music_pulse.sh made.
class PulseServer {
public:
    ~PulseServer() { kill(); }

    bool start()
    {
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"), QStringLiteral("-F"),
                        QStringLiteral("/dev/null"),
                        QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1"),
                        QStringLiteral("--load=module-null-sink sink_name=out"),
                        QStringLiteral("--load=module-always-sink")});
        if (!m_server.waitForStarted(5000))
            return false;
        for (int tries = 0; tries < 100; ++tries) {
            if (serverAnswers()) {
                QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("out")});
                return true;
            }
            if (m_server.state() == QProcess::NotRunning)
                break;
            QTest::qWait(100);
        }
        qWarning("PulseAudio did not start: %s", m_server.readAll().constData());
        return false;
    }

    // As a crash does.
    void kill()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.kill();
        m_server.waitForFinished(5000);
    }

private:
    QProcess m_server;
};

// The loudness of what the sink plays during the next `seconds`, leaving out
// the recorder's first quarter second.
double recordedRms(double seconds)
{
    QProcess recorder;
    recorder.start(QStringLiteral("parec"), {QStringLiteral("--device=out.monitor"), QStringLiteral("--raw"),
                                             QStringLiteral("--format=float32le"), QStringLiteral("--rate=44100"),
                                             QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=20")});
    if (!recorder.waitForStarted(5000))
        qFatal("parec did not start");
    const qint64 skip = qint64(0.25 * 44100) * 8;
    const qint64 wanted = skip + qint64(seconds * 44100) * 8;
    QByteArray data;
    QElapsedTimer clock;
    clock.start();
    while (data.size() < wanted && clock.elapsed() < qint64(seconds * 1000) + 5000) {
        recorder.waitForReadyRead(100);
        data += recorder.readAllStandardOutput();
        QCoreApplication::processEvents();
    }
    recorder.kill();
    recorder.waitForFinished();
    if (data.size() < wanted)
        qFatal("parec recorded only %lld bytes", static_cast<long long>(data.size()));

    const qsizetype count = (wanted - skip) / 4;
    std::vector<float> samples(static_cast<std::size_t>(count));
    std::memcpy(samples.data(), data.constData() + skip, static_cast<std::size_t>(count) * 4);
    double energy = 0;
    for (const float s : samples)
        energy += double(s) * s;
    return std::sqrt(energy / double(count));
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

class TestMusicPulse : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tuneHeardUntilUnticked();
    void serverRestartedWhileRunning();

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

    std::unique_ptr<PulseServer> m_server;
    std::unique_ptr<ProgramWindows> m_windows;
    TForm1* m_form = nullptr;
};

void TestMusicPulse::init()
{
    m_server = std::make_unique<PulseServer>();
    QVERIFY(m_server->start());
}

void TestMusicPulse::cleanup()
{
    end();
    m_server.reset();
}

void TestMusicPulse::tuneHeardUntilUnticked()
{
    start();
    const double playing = recordedRms(1.5);
    qInfo("playing: RMS %.5f", playing);
    QVERIFY2(playing > kAudible, qPrintable(QString::number(playing)));

    clickMuzyka(false);
    const double stopped = recordedRms(1.5);
    qInfo("stopped: RMS %.6f", stopped);
    QVERIFY2(stopped < kSilence, qPrintable(QString::number(stopped)));

    clickMuzyka(true);
    const double again = recordedRms(1.0);
    qInfo("playing again: RMS %.5f", again);
    QVERIFY2(again > kAudible, qPrintable(QString::number(again)));

    // Ending while the tune plays closes the device on the way (and, under
    // AddressSanitizer, leaves nothing behind).
    end();
    const double ended = recordedRms(0.5);
    QVERIFY2(ended < kSilence, qPrintable(QString::number(ended)));
}

// The sound server goes away while the tune plays (a crash, an update) and
// comes back: while it is gone the clicks report nothing and cost nothing;
// once it is back, the next play is heard.
void TestMusicPulse::serverRestartedWhileRunning()
{
    start();
    QVERIFY(recordedRms(1.0) > kAudible);

    m_server->kill();
    QTest::qWait(300);
    const double cpuBefore = cpuSeconds();
    clickMuzyka(false);
    clickMuzyka(true);
    QTest::qWait(1500);
    // Nothing retries in a loop while the server is away.
    const double cpuWhileGone = cpuSeconds() - cpuBefore;
    qInfo("CPU while the server was away: %.3f s in 1.5 s", cpuWhileGone);
    QVERIFY2(cpuWhileGone < 0.4, qPrintable(QString::number(cpuWhileGone)));

    QVERIFY(m_server->start());
    // The tick is on, but nothing plays on its own.
    QVERIFY(recordedRms(0.5) < kSilence);
    clickMuzyka(false);
    clickMuzyka(true);
    const double back = recordedRms(1.0);
    qInfo("after the server came back: RMS %.5f", back);
    QVERIFY2(back > kAudible, qPrintable(QString::number(back)));
}

int main(int argc, char* argv[])
{
    TApplication application(argc, argv);
    TestMusicPulse test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_music_pulse.moc"
