// The player program, tarvik-tune, as the media player starts it.

#include "tests/tune/DamagedBanks.h"
#include "tests/tune/MidiTrack.h"
#include "tune/Tune.h"

#include <fluidsynth.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestPlayer : public QObject {
    Q_OBJECT

private slots:
    void bankNamedToThePlayer();
    void damagedBank_data();
    void damagedBank();
};

// The program names its bank to the player; it is the one FluidSynth would
// choose by itself, so a user's choice of the system's bank holds.
void TestPlayer::bankNamedToThePlayer()
{
    fluid_settings_t* settings = new_fluid_settings();
    QVERIFY(settings);
    char* bank = nullptr;
    QCOMPARE(fluid_settings_dupstr(settings, "synth.default-soundfont", &bank), FLUID_OK);
    const QString fluidDefault = QString::fromUtf8(bank);
    fluid_free(bank);
    delete_fluid_settings(settings);
    QCOMPARE(QString::fromStdString(EngineOptions{}.soundBank), fluidDefault);
}

// A bank whose header is sound and whose body FluidSynth cannot use: the
// open takes it, and the player program tells what is wrong with it (its
// late problem, which the window shows in a box). One that is cut short is
// refused at the open.
void TestPlayer::damagedBank_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("atOpen"); // empty: the open succeeds
    QTest::addColumn<QString>("late");   // %1: the bank

    const QString refused = QStringLiteral("FluidSynth nie może wczytać banku brzmień „%1”");
    QTest::newRow("DLS header over random bytes") << "dls random" << "" << refused;
    QTest::newRow("SF2 with its records zeroed") << "pdta zeroed" << "" << refused;
    QTest::newRow("SF2 with presets past their zones") << "presets past their bags" << "" << refused;
    QTest::newRow("SF2 with samples past the sample data")
        << "samples past the data" << ""
        << "bank brzmień „%1” jest uszkodzony: jego próbki wskazują poza dane próbek";
    QTest::newRow("SF2 cut short")
        << "cut" << "bank brzmień „%1” jest uszkodzony: jest krótszy, niż podaje jego nagłówek" << "";
}

void TestPlayer::damagedBank()
{
    QFETCH(QString, kind);
    QFETCH(QString, atOpen);
    QFETCH(QString, late);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bank = dir.filePath("bank.sf2");
    const QByteArray bytes = kind == "cut" ? systemBank().left(systemBank().size() / 2) : makeDamagedBank(kind);
    writeFile(bank, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    writeFile(dir.filePath("tune.mid"), steadyTune(1));
    EngineOptions options;
    options.audioDrivers.clear();
    options.soundBank = bank.toStdString();
    QCOMPARE(QString::fromStdString(problemBeforePlaying(options)), atOpen.isEmpty() ? QString() : atOpen.arg(bank));
    if (!atOpen.isEmpty())
        return;

    // The player program, as the media player starts it: it builds the
    // engine and says that it is ready, or what keeps it from playing.
    QProcess player;
    player.start(QCoreApplication::applicationDirPath() + "/tarvik-tune",
                 {dir.filePath("tune.mid"), bank, QString()});
    QVERIFY(player.waitForStarted());
    player.closeWriteChannel();
    QVERIFY(player.waitForFinished(30000));
    const QByteArray said = player.readAllStandardOutput();
    QCOMPARE(QString::fromUtf8(said), late.isEmpty() ? QStringLiteral("ready\n") : "problem " + late.arg(bank) + "\n");
}

QTEST_GUILESS_MAIN(TestPlayer)
#include "tst_player.moc"
