// The tune through a real sound server: run by music_pulse.sh, which starts
// PulseAudio with a null sink named "out" and makes this program its client.
// The main window starts as the program starts it, with "muza.mid" from the
// working folder; what reaches the sink is recorded from its monitor.

#include "Application.h"
#include "MediaPlayer.h"
#include "ModalBoxes.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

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

} // namespace

class TestMusicPulse : public QObject {
    Q_OBJECT

private slots:
    void tuneHeardUntilUnticked();
};

void TestMusicPulse::tuneHeardUntilUnticked()
{
    BoxWatcher startUp;
    auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    auto about = std::make_unique<TForm2>(Form1);
    Form2 = about.get();
    for (const SeenBox& box : startUp.boxes)
        qWarning("start-up box: %s", qPrintable(box.text));
    QVERIFY(startUp.boxes.isEmpty());
    QVERIFY(form->MediaPlayer1->IsOpen());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    const double playing = recordedRms(1.5);
    qInfo("playing: RMS %.5f", playing);
    QVERIFY2(playing > 0.01, qPrintable(QString::number(playing)));

    auto* muzyka = form->findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
    clickOn(muzyka);
    QVERIFY(!muzyka->isChecked());
    const double stopped = recordedRms(1.5);
    qInfo("stopped: RMS %.6f", stopped);
    QVERIFY2(stopped < 1e-4, qPrintable(QString::number(stopped)));

    clickOn(muzyka);
    QVERIFY(muzyka->isChecked());
    const double again = recordedRms(1.0);
    qInfo("playing again: RMS %.5f", again);
    QVERIFY2(again > 0.01, qPrintable(QString::number(again)));

    // Ending while the tune plays closes the device on the way (and, under
    // AddressSanitizer, leaves nothing behind).
    Form2 = nullptr;
    about.reset();
    Form1 = nullptr;
    form.reset();
    const double ended = recordedRms(0.5);
    QVERIFY2(ended < 1e-4, qPrintable(QString::number(ended)));
}

int main(int argc, char* argv[])
{
    TApplication application(argc, argv);
    TestMusicPulse test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_music_pulse.moc"
