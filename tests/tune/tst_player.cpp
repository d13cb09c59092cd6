// The player program, tarvik-tune, as the media player starts it.

#include "tests/tune/DamagedBanks.h"
#include "tests/tune/MidiTrack.h"
#include "tune/Tune.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include <sys/resource.h>

Q_DECLARE_METATYPE(std::vector<std::uint8_t>)

class TestPlayer : public QObject {
    Q_OBJECT

private slots:
    void damagedBank_data();
    void damagedBank();
    void interface_data();
    void interface();
    void settingsTakeEffect_data();
    void settingsTakeEffect();
    void soundAsOnTheWholeBank_data();
    void soundAsOnTheWholeBank();
};

namespace {

struct Run {
    QString out;
    QString errors;
    int status = -1;
};

// The player program as the media player starts it, told "open" and `input`
// (once it has said "ready", or what keeps it from it, and `onReady` has run,
// when one is given) and then
// its input closed; it has to end by itself (under the sanitizers, it then
// checks itself for leaks, and says so in its status). With `memory`, its
// address space is that many bytes, as on a machine short of memory (not
// under AddressSanitizer, whose shadow memory takes more than any).
Run runPlayer(const QStringList& arguments, const QByteArray& input = {}, const std::function<void()>& onReady = {},
              rlim_t memory = RLIM_INFINITY)
{
    QProcess player;
#ifndef __SANITIZE_ADDRESS__
    player.setChildProcessModifier([memory] {
        const rlimit limit{memory, memory};
        setrlimit(RLIMIT_AS, &limit);
    });
#endif
    player.start(QCoreApplication::applicationDirPath() + "/tarvik-tune", arguments);
    if (!player.waitForStarted(10000))
        return {QString(), QStringLiteral("did not start"), -1};
    player.write("open\n");
    QElapsedTimer clock;
    clock.start();
    QByteArray said;
    while (onReady && !said.endsWith("ready\n") && !said.contains("problem") && player.state() == QProcess::Running
           && clock.elapsed() < 30000) {
        player.waitForReadyRead(100);
        while (player.canReadLine())
            said += player.readLine();
    }
    if (onReady)
        onReady();
    player.write(input);
    player.closeWriteChannel();
    if (!player.waitForFinished(30000)) {
        player.kill();
        player.waitForFinished();
        return {QString::fromUtf8(said + player.readAllStandardOutput()), QStringLiteral("did not end within 30 s"), -1};
    }
    return {QString::fromUtf8(said + player.readAllStandardOutput()), QString::fromUtf8(player.readAllStandardError()),
            player.exitStatus() == QProcess::NormalExit ? player.exitCode() : -1};
}

} // namespace

// A damaged bank: one cut short is refused at the open, by its header; any
// other the open takes, and FluidSynth's own load judges in the player
// program, which tells what is wrong with it (its late problem, which the
// window shows in a box) at once, however large the bank says it is, and
// in 1 GiB of memory.
void TestPlayer::damagedBank_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("atOpen"); // empty: the open succeeds; %1: the bank
    QTest::addColumn<QString>("late");   // %1: the bank

    const QString refused = QStringLiteral("FluidSynth nie może wczytać banku brzmień „%1”");
    QTest::newRow("DLS header over random bytes") << "dls random" << "" << refused;
    QTest::newRow("SF2 with its records zeroed") << "pdta zeroed" << "" << refused;
    QTest::newRow("SF2 with presets past their zones") << "presets past their bags" << "" << refused;
    QTest::newRow("SF2 of 24 bytes whose presets claim 4 GiB") << "pdta claims 4 GiB" << "" << refused;
    QTest::newRow("SF2 header over 2 GiB of zeros") << "2 GiB of zeros" << "" << refused;
    QTest::newRow("SF2 with samples past the sample data")
        << "samples past the data" << ""
        << "bank brzmień „%1” jest uszkodzony: jego próbki wskazują poza dane próbek";
    const QString cut = QStringLiteral("bank brzmień „%1” jest uszkodzony: jest krótszy, niż podaje jego nagłówek");
    QTest::newRow("SF2 cut by half") << "cut by half" << cut << "";
    QTest::newRow("SF2 cut by one byte") << "cut by one byte" << cut << "";
}

void TestPlayer::damagedBank()
{
    QFETCH(QString, kind);
    QFETCH(QString, atOpen);
    QFETCH(QString, late);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bank = dir.filePath("bank.sf2");
    writeDamagedBank(kind, bank);
    writeFile(dir.filePath("tune.mid"), steadyTune(1));
    QCOMPARE(QString::fromStdString(soundBankProblem(bank.toStdString())), atOpen.isEmpty() ? QString() : atOpen.arg(bank));
    if (!atOpen.isEmpty())
        return;

    // The player program, as the media player starts it: it builds the
    // engine and says that it is ready, or what keeps it from playing.
    const Run run = runPlayer({dir.filePath("tune.mid"), bank, QString()}, {}, {}, rlim_t(1) << 30);
    QCOMPARE(run.out, "output\nproblem " + late.arg(bank) + "\n");
    QCOMPARE(run.status, 1);
}

// What the player says and how it ends, for its arguments and commands: a
// failure with a non-zero status after its problem, wrong arguments with a
// usage line, a setting FluidSynth does not take as a problem, a command it
// does not know not answered as done.
void TestPlayer::interface_data()
{
    QTest::addColumn<QStringList>("arguments"); // %1: the tune, %2: the program's bank
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("errors"); // what its standard error starts with; empty: nothing
    QTest::addColumn<int>("status");

    const QStringList plain{"%1", "%2", ""};
    QTest::newRow("ready until its input closes") << plain << QByteArray() << "output\nready\n" << "" << 0;
    QTest::newRow("commands answered") << plain << QByteArray("play\nstop\n") << "output\nready\ndone 0 1\ndone 0 0\n" << "" << 0;
    QTest::newRow("nothing rendered after a stop") << plain + QStringList{"audio.file.name=/dev/null"}
                                                   << QByteArray("play\nstop\nrender 0\n")
                                                   << "output\nready\ndone 0 1\ndone 0 0\ndone 0 0\n" << "" << 0;
    QTest::newRow("a command it does not know") << plain << QByteArray("pause\nplay\n")
                                                << "output\nready\nunknown pause\ndone 0 1\n" << "" << 0;
    QTest::newRow("a missing tune") << QStringList{"/nonexistent/tune.mid", "%2", ""} << QByteArray()
                                    << "output\nproblem nie ma takiego pliku\n" << "" << 1;
    // The output is told before the bank loads.
    QTest::newRow("a missing bank") << QStringList{"%1", "/nonexistent/bank.sf2", ""} << QByteArray()
                                    << "output\nproblem FluidSynth nie może wczytać banku brzmień „/nonexistent/bank.sf2”\n" << "" << 1;
    const QString usage = QStringLiteral("Użycie: tarvik-tune PLIK BANK WYJŚCIA");
    QTest::newRow("too few arguments") << QStringList{"%1", "%2"} << QByteArray() << "" << usage << 2;
    QTest::newRow("a setting without a value") << plain + QStringList{"synth.gain"} << QByteArray() << "" << usage << 2;
    QTest::newRow("a setting FluidSynth does not have")
        << plain + QStringList{"synth.loudness=1"} << QByteArray()
        << "problem FluidSynth nie ma ustawienia „synth.loudness”\n" << "" << 1;
    // Numbers FluidSynth's own range for the setting, or its type, leaves out.
    for (const char* refused : {"synth.gain=loud", "synth.gain=0.5x", "synth.gain=", "synth.gain=nan", "synth.gain=inf",
                                "synth.gain=10.5", "synth.polyphony=0", "synth.polyphony=65536",
                                "synth.polyphony=4294967360", "synth.polyphony=1.5"}) {
        QTest::addRow("%s", refused) << plain + QStringList{refused} << QByteArray()
                                     << QStringLiteral("problem FluidSynth nie przyjmuje ustawienia „%1”\n").arg(refused)
                                     << "" << 1;
    }
    QTest::newRow("settings of each type taken, at the ends of their ranges")
        << plain + QStringList{"synth.gain=10", "synth.polyphony=1", "audio.file.name=/dev/null", "synth.gain=0"}
        << QByteArray() << "output\nready\n" << "" << 0;
}

void TestPlayer::interface()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QString, out);
    QFETCH(QString, errors);
    QFETCH(int, status);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath("tune.mid"), steadyTune(1));
    for (QString& argument : arguments)
        argument.replace("%1", dir.filePath("tune.mid")).replace("%2", QString::fromStdString(EngineOptions{}.soundBank));
    const Run run = runPlayer(arguments, input);
    QCOMPARE(run.out, out);
    if (errors.isEmpty())
        QCOMPARE(run.errors, QString());
    else
        QVERIFY2(run.errors.startsWith(errors), qPrintable(run.errors));
    QCOMPARE(run.status, status);
}

// Settings of every type reach FluidSynth: a gain of 0 renders silence, a
// sample rate changes how many samples a second of the tune takes.
void TestPlayer::settingsTakeEffect_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("audible");
    QTest::addColumn<int>("ticksInHalfASecond");

    QTest::newRow("as the program plays it") << "" << true << 480;
    QTest::newRow("gain 0") << "synth.gain=0" << false << 480;
    QTest::newRow("sample rate halved") << "synth.sample-rate=22050" << true << 960;
}

void TestPlayer::settingsTakeEffect()
{
    QFETCH(QString, setting);
    QFETCH(bool, audible);
    QFETCH(int, ticksInHalfASecond);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath("tune.mid"), steadyTune(5));
    QStringList arguments{dir.filePath("tune.mid"), QString::fromStdString(EngineOptions{}.soundBank), QString(),
                          "audio.file.name=" + dir.filePath("out.raw")};
    if (!setting.isEmpty())
        arguments << setting;
    // Half a second at 44100 frames a second, in blocks as an output renders.
    const Run run = runPlayer(arguments, "play\n" + QByteArray("render 4410\n").repeated(5));
    QCOMPARE(run.status, 0);
    const QStringList answers = run.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(answers.size(), 8);
    const int tick = answers.last().split(' ')[1].toInt();
    QVERIFY2(std::abs(tick - ticksInHalfASecond) <= 40, qPrintable(answers.last()));

    QFile rendered(dir.filePath("out.raw"));
    QVERIFY(rendered.open(QIODevice::ReadOnly));
    const QByteArray bytes = rendered.readAll();
    QCOMPARE(bytes.size(), qsizetype(2 * 4410 * sizeof(float)));
    float peak = 0;
    for (qsizetype i = 0; i < bytes.size() / qsizetype(sizeof(float)); ++i)
        peak = std::max(peak, std::fabs(reinterpret_cast<const float*>(bytes.constData())[i]));
    // Below -120 dBFS: what a gain of 0 leaves.
    QVERIFY2(audible ? peak > 0.02f : peak < 1e-6f, qPrintable(QString::number(peak)));
}

// Nothing of the bank is read once the player is ready (its file is gone by
// then): what it renders is, sample for sample, what FluidSynth renders with
// the whole bank in memory, set up as the player sets it up.
void TestPlayer::soundAsOnTheWholeBank_data()
{
    QTest::addColumn<std::vector<std::uint8_t>>("tune");

    QTest::newRow("the program's tune") << std::vector<std::uint8_t>();
    // Programs on three channels (one chosen again midway, one in a bank the
    // program's bank lacks), and the drums with a kit of their own, then
    // with one the bank lacks (FluidSynth falls back to the standard kit,
    // which no other channel keeps loaded).
    MidiTrack track;
    track.bytes(0, {0xB0, 0, 8}).bytes(0, {0xC0, 24}).bytes(0, {0xC1, 40}).bytes(0, {0xC2, 73}).bytes(0, {0xC9, 25});
    for (int i = 0; i < 24; ++i) {
        for (const int channel : {0, 1, 2, 9})
            track.bytes(0, {0x90 | channel, 36 + 5 * channel + i % 5, 100});
        for (const int channel : {0, 1, 2, 9})
            track.bytes(channel == 0 ? 240 : 0, {0x80 | channel, 36 + 5 * channel + i % 5, 0});
        if (i == 12)
            track.bytes(0, {0xC1, 121}).bytes(0, {0xC9, 99});
    }
    QTest::newRow("programs and drums") << midiFile({track.end()});
}

void TestPlayer::soundAsOnTheWholeBank()
{
    QFETCH(std::vector<std::uint8_t>, tune);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = tune.empty() ? QStringLiteral(TARVIK_TUNE_PATH) : dir.filePath("tune.mid");
    if (!tune.empty())
        writeFile(file, tune);
    QFile read(file);
    QVERIFY(read.open(QIODevice::ReadOnly));
    const QByteArray bytes = read.readAll();
    constexpr int kFrames = 44100 * 5;

    const QString bank = QString::fromStdString(EngineOptions{}.soundBank);
    const QString copy = dir.filePath("bank.sf2");
    QVERIFY(QFile::copy(bank, copy));
    const Run run = runPlayer({file, copy, QString(), "audio.file.name=" + dir.filePath("out.raw")},
                              "play\nrender " + QByteArray::number(kFrames) + "\n", [&] { QFile::remove(copy); });
    QCOMPARE(run.out.section('\n', 0, 1), QStringLiteral("output\nready"));
    QCOMPARE(run.status, 0);
    QFile rendered(dir.filePath("out.raw"));
    QVERIFY(rendered.open(QIODevice::ReadOnly));
    const QByteArray heard = rendered.readAll();

    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(settings, "synth.polyphony", 64);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_settings_setnum(settings, "synth.gain", 0.9);
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_player_t* player = new_fluid_player(synth);
    QVERIFY(fluid_synth_sfload(synth, bank.toUtf8().constData(), 1) != FLUID_FAILED);
    QCOMPARE(fluid_player_add_mem(player, bytes.constData(), static_cast<std::size_t>(bytes.size())), FLUID_OK);
    fluid_player_play(player);
    std::vector<float> whole(2 * kFrames);
    float* out[] = {whole.data(), whole.data() + kFrames};
    fluid_synth_process(synth, kFrames, 2, out, 2, out);
    delete_fluid_player(player);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);

    QCOMPARE(heard.size(), qsizetype(whole.size() * sizeof(float)));
    const auto* samples = reinterpret_cast<const float*>(heard.constData());
    const auto differs = std::mismatch(whole.begin(), whole.end(), samples).first;
    QVERIFY2(differs == whole.end(), qPrintable(QStringLiteral("sample %1 differs").arg(differs - whole.begin())));
    QVERIFY(*std::max_element(whole.begin(), whole.end()) > 0.01f);
}

QTEST_GUILESS_MAIN(TestPlayer)
#include "tst_player.moc"
