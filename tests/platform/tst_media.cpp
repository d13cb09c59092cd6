// The media player: opening, the rewind rule, play and stop against FluidSynth
// rendered into memory, the errors of a failed open, and where a bare file
// name is looked for.

#include "MediaTestKinds.h"
#include "MidiBuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// 1 s of the tunes below is 960 ticks; the synthesiser renders in blocks of
// 64 samples, so positions are compared within a few blocks.
constexpr std::int64_t kTicksPerSecond = 960;
constexpr std::int64_t kSlack = 40;
// Below -80 dBFS: what the synthesiser leaves when nothing plays.
constexpr double kSilence = 1e-4;

QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EMCIDeviceError& e) {
        return QString::fromStdString(e.what());
    }
    return QStringLiteral("(nothing raised)");
}

} // namespace

class TestMediaPlayer : public QObject {
    Q_OBJECT

private slots:
    void init();

    void playIsAudibleStopIsSilent();
    void playAfterStopContinuesWhereItStopped();
    void endOfTheTune();
    void emptyTune();
    void tuneLevel();

    void withoutDevice_data();
    void withoutDevice();
    void openFailures_data();
    void openFailures();
    void unknownErrorCode_data();
    void unknownErrorCode();
    void refusingDevice();
    void rewindRule_data();
    void rewindRule();
    void deviceChosenByExtension_data();
    void deviceChosenByExtension();
    void preparationReachesOpen();

    void search_data();
    void search();

private:
    QString write(const QString& name, const std::vector<std::uint8_t>& bytes)
    {
        const QString path = m_dir->filePath(name);
        writeFile(path, bytes);
        return path;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestMediaPlayer::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestMediaPlayer::playIsAudibleStopIsSilent()
{
    auto kind = std::make_shared<RenderedSequencerKind>();
    KindInPlace inPlace(kind);
    TMediaPlayer player;
    player.FileName = write("tune.mid", steadyTune(5));
    player.Open();
    QVERIFY(player.IsOpen());
    QCOMPARE(player.Position(), 0);
    fluid_synth_t* synth = kind->last->synth();

    // Nothing sounds before play.
    QVERIFY(render(synth, 0.3).peak < kSilence);
    player.Play();
    const Loudness playing = render(synth, 1.0);
    QVERIFY2(playing.rms > 0.02, qPrintable(QString::number(playing.rms)));

    player.Stop();
    // The synthesiser takes a few blocks to act on the stop; after that there
    // is no sound at all, no release and no echo.
    const Loudness release = render(synth, 0.1);
    QVERIFY2(release.rms < playing.rms / 10, qPrintable(QString::number(release.rms)));
    const Loudness stopped = render(synth, 1.0);
    QVERIFY2(stopped.peak < kSilence, qPrintable(QString::number(stopped.peak)));
}

void TestMediaPlayer::playAfterStopContinuesWhereItStopped()
{
    auto kind = std::make_shared<RenderedSequencerKind>();
    KindInPlace inPlace(kind);
    TMediaPlayer player;
    player.FileName = write("tune.mid", steadyTune(5));
    player.Open();
    fluid_synth_t* synth = kind->last->synth();

    player.Play();
    render(synth, 2.0);
    player.Stop();
    const std::int64_t stoppedAt = player.Position();
    QVERIFY2(std::abs(stoppedAt - 2 * kTicksPerSecond) <= kSlack, qPrintable(QString::number(stoppedAt)));

    // Time passing while stopped moves nothing.
    render(synth, 1.0);
    QCOMPARE(player.Position(), stoppedAt);

    player.Play();
    QVERIFY(render(synth, 1.0).rms > 0.02);
    const std::int64_t now = player.Position();
    QVERIFY2(std::abs(now - (stoppedAt + kTicksPerSecond)) <= kSlack, qPrintable(QString::number(now)));

    // A second stop and play in the same place changes nothing either.
    player.Stop();
    player.Stop();
    QVERIFY(std::abs(player.Position() - now) <= kSlack);
}

void TestMediaPlayer::endOfTheTune()
{
    auto kind = std::make_shared<RenderedSequencerKind>();
    KindInPlace inPlace(kind);
    TMediaPlayer player;
    player.FileName = write("tune.mid", steadyTune(1));
    player.Open();
    fluid_synth_t* synth = kind->last->synth();
    QCOMPARE(player.Length(), kTicksPerSecond);

    player.Play();
    render(synth, 1.5);
    QCOMPARE(player.Position(), player.Length());
    // No loop, no restart: after the tails, silence for good.
    render(synth, 1.5);
    QVERIFY(render(synth, 2.0).peak < kSilence);
    QCOMPARE(player.Position(), player.Length());

    // Stop at the end changes nothing audible and leaves the position.
    player.Stop();
    QVERIFY(render(synth, 0.5).peak < kSilence);
    QCOMPARE(player.Position(), player.Length());

    // The next play starts again from the beginning and plays it through.
    player.Play();
    QVERIFY(render(synth, 0.5).rms > 0.02);
    const std::int64_t position = player.Position();
    QVERIFY2(std::abs(position - kTicksPerSecond / 2) <= kSlack, qPrintable(QString::number(position)));
    render(synth, 1.0);
    QCOMPARE(player.Position(), player.Length());
}

void TestMediaPlayer::emptyTune()
{
    auto kind = std::make_shared<RenderedSequencerKind>();
    KindInPlace inPlace(kind);
    TMediaPlayer player;
    player.FileName = write("empty.mid", midiFile({MidiTrack().end()}));
    player.Open();
    fluid_synth_t* synth = kind->last->synth();
    QCOMPARE(player.Length(), 0);

    for (int i = 0; i < 2; ++i) {
        player.Play();
        QVERIFY(render(synth, 0.5).peak < kSilence);
        QCOMPARE(player.Position(), 0);
        player.Stop();
        QCOMPARE(player.Position(), 0);
    }
}

// The tune itself, on the system's bank, peaks near -6 dBFS: loud enough to be
// heard at a normal listening level, with room left before clipping.
void TestMediaPlayer::tuneLevel()
{
    auto kind = std::make_shared<RenderedSequencerKind>();
    KindInPlace inPlace(kind);
    TMediaPlayer player;
    player.FileName = QStringLiteral(TARVIK_TUNE_PATH);
    player.Open();
    fluid_synth_t* synth = kind->last->synth();
    player.Play();
    double peak = 0;
    double seconds = 0;
    while (player.Position() < player.Length() && seconds < 120) {
        peak = std::max(peak, render(synth, 1.0).peak);
        seconds += 1;
    }
    const double dbfs = 20 * std::log10(peak);
    qInfo("muza.mid peaks at %.1f dBFS and lasts %.0f s", dbfs, seconds);
    QVERIFY2(dbfs > -8 && dbfs < -4, qPrintable(QString::number(dbfs)));
    // About a minute.
    QVERIFY2(seconds >= 50 && seconds <= 80, qPrintable(QString::number(seconds)));
}

void TestMediaPlayer::withoutDevice_data()
{
    QTest::addColumn<bool>("tryToOpen");
    QTest::newRow("never opened") << false;
    QTest::newRow("open failed") << true;
}

void TestMediaPlayer::withoutDevice()
{
    QFETCH(bool, tryToOpen);
    auto kind = std::make_shared<ScriptedKind>();
    KindInPlace inPlace(kind);
    TMediaPlayer player;
    if (tryToOpen) {
        player.FileName = m_dir->filePath("absent.mid");
        QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, player.Open());
    }
    QVERIFY(!player.IsOpen());
    QCOMPARE(errorOf([&] { player.Play(); }), "No MCI device open");
    QCOMPARE(errorOf([&] { player.Stop(); }), "No MCI device open");
    QCOMPARE(errorOf([&] { player.Play(); }), "No MCI device open");
    // Nothing reached a device.
    QVERIFY(kind->script->calls.isEmpty());
}

void TestMediaPlayer::openFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<QString>("kindOfKind");
    QTest::addColumn<QString>("message"); // %1: the file, %2: the temporary folder

    const auto bytes = [](const std::vector<std::uint8_t>& v) {
        return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
    };
    const QByteArray tune = bytes(steadyTune(2));

    QTest::newRow("missing file") << "absent.mid" << QByteArray() << "rendered"
                                  << "Cannot open \"%1\": there is no such file";
    QTest::newRow("not a MIDI file") << "letter.mid" << QByteArray("Dear user,\nthis is no tune.\n") << "rendered"
                                     << "Cannot open \"%1\": it is not a standard MIDI file";
    QTest::newRow("empty file") << "nothing.mid" << QByteArray("") << "rendered"
                                << "Cannot open \"%1\": it is not a standard MIDI file";
    QTest::newRow("truncated MIDI file") << "cut.mid" << tune.left(tune.size() / 2) << "rendered"
                                         << "Cannot open \"%1\": the MIDI file is damaged: track 1 is cut short";
    QTest::newRow("unsupported extension") << "tune.wav" << tune << "rendered"
                                           << "Cannot open \"%1\": files of the type .wav cannot be played";
    QTest::newRow("no extension") << "tune" << tune << "rendered"
                                  << "Cannot open \"%1\": the file name has no extension to tell what kind of file it is";
    QTest::newRow("no sound bank") << "tune.mid" << tune << "missing bank"
                                   << "Cannot play \"%1\": there is no sound bank at /nonexistent/bank.sf2";
    QTest::newRow("bank that is no bank") << "tune.mid" << tune << "text bank"
                                          << "Cannot play \"%1\": the sound bank %2/bank.sf2 could not be loaded";
    QTest::newRow("no audio output") << "tune.mid" << tune << "no output"
                                     << "Cannot play \"%1\": no audio output could be opened; tried PulseAudio and ALSA";
    QTest::newRow("file cannot be read") << "locked.mid" << tune << "unreadable"
                                         << "Cannot open \"%1\": the file cannot be read: Permission denied";
}

void TestMediaPlayer::openFailures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, kindOfKind);
    QFETCH(QString, message);

    const QString path = m_dir->filePath(name);
    if (!content.isNull())
        writeFile(path, std::vector<std::uint8_t>(content.begin(), content.end()));

    FluidOptions options = withoutAudioOutput();
    if (kindOfKind == "missing bank") {
        options.soundFont = "/nonexistent/bank.sf2";
    } else if (kindOfKind == "text bank") {
        const QString bank = m_dir->filePath("bank.sf2");
        writeFile(bank, {'n', 'o', ' ', 'b', 'a', 'n', 'k'});
        options.soundFont = bank.toStdString();
    } else if (kindOfKind == "no output") {
        // Real drivers aimed at a server and a device that do not exist.
        options.audioDrivers = {"pulseaudio", "alsa"};
        options.settings = {{"audio.pulseaudio.server", "unix:/nonexistent/pulse/native"},
                            {"audio.alsa.device", "tarvik_no_such_device"}};
    } else if (kindOfKind == "unreadable") {
        if (geteuid() == 0)
            QSKIP("root reads any file");
        QFile::setPermissions(path, QFileDevice::WriteOwner);
    }
    auto kind = std::make_shared<RenderedSequencerKind>(options);
    KindInPlace inPlace(kind);

    TMediaPlayer player;
    player.FileName = path;
    message.replace("%1", path).replace("%2", m_dir->path());
    QCOMPARE(errorOf([&] { player.Open(); }), message);
    QVERIFY(!player.IsOpen());
    QCOMPARE(errorOf([&] { player.Play(); }), "No MCI device open");
}

namespace {

class FailingKind : public TMciDeviceKind {
public:
    explicit FailingKind(bool withEmptyText) : m_empty(withEmptyText) {}
    std::unique_ptr<TMciDevice> Open(const QString&, std::unique_ptr<TMciPreparation>) override
    {
        if (m_empty)
            throw EMCIDeviceError("");
        throw std::runtime_error("some library's own trouble");
    }

private:
    bool m_empty;
};

} // namespace

void TestMediaPlayer::unknownErrorCode_data()
{
    QTest::addColumn<bool>("emptyText");
    QTest::newRow("device error without a text") << true;
    QTest::newRow("failure that is no device error") << false;
}

void TestMediaPlayer::unknownErrorCode()
{
    QFETCH(bool, emptyText);
    KindInPlace inPlace(std::make_shared<FailingKind>(emptyText));
    TMediaPlayer player;
    player.FileName = write("tune.mid", steadyTune(1));
    QCOMPARE(errorOf([&] { player.Open(); }), "Unknown error code");
    QVERIFY(!player.IsOpen());
}

// Play and stop report nothing when the device refuses them.
void TestMediaPlayer::refusingDevice()
{
    auto kind = std::make_shared<ScriptedKind>();
    kind->script->refuse = true;
    kind->script->position = 100; // at its end, so play tries to rewind too
    KindInPlace inPlace(kind);
    TMediaPlayer player;
    player.FileName = write("tune.mid", steadyTune(1));
    player.Open();
    player.Play();
    player.Stop();
    player.Play();
    QCOMPARE(kind->script->calls, QStringList({"seek", "play", "stop", "seek", "play"}));
}

void TestMediaPlayer::rewindRule_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("fresh tune") << qint64(0) << qint64(100) << QStringList{"play"};
    QTest::newRow("stopped halfway") << qint64(50) << qint64(100) << QStringList{"play"};
    QTest::newRow("stopped one short of the end") << qint64(99) << qint64(100) << QStringList{"play"};
    QTest::newRow("at the end") << qint64(100) << qint64(100) << QStringList{"seek", "play"};
    QTest::newRow("empty tune") << qint64(0) << qint64(0) << QStringList{"seek", "play"};
}

void TestMediaPlayer::rewindRule()
{
    QFETCH(qint64, position);
    QFETCH(qint64, length);
    QFETCH(QStringList, calls);

    auto kind = std::make_shared<ScriptedKind>();
    kind->script->position = position;
    kind->script->length = length;
    KindInPlace inPlace(kind);
    TMediaPlayer player;
    player.FileName = write("tune.mid", steadyTune(1));
    player.Open();
    player.Play();
    QCOMPARE(kind->script->calls, calls);
}

void TestMediaPlayer::deviceChosenByExtension_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("sequencer");
    QTest::newRow(".mid") << ".mid" << true;
    QTest::newRow(".midi") << ".midi" << true;
    QTest::newRow("upper case") << ".MID" << true;
    QTest::newRow(".mp3") << ".mp3" << false;
    QTest::newRow("no extension") << "" << false;
}

// The built-in choice, before any test puts its own kind in place.
void TestMediaPlayer::deviceChosenByExtension()
{
    QFETCH(QString, extension);
    QFETCH(bool, sequencer);
    const auto kind = MciDeviceKindFor(extension);
    QCOMPARE(dynamic_cast<TMidiSequencerKind*>(kind.get()) != nullptr, sequencer);
}

namespace {

class PreparingKind : public ScriptedKind {
public:
    struct Token : TMciPreparation {};
    std::unique_ptr<TMciPreparation> Prepare() override
    {
        auto token = std::make_unique<Token>();
        prepared = token.get();
        return token;
    }
    std::unique_ptr<TMciDevice> Open(const QString& path, std::unique_ptr<TMciPreparation> preparation) override
    {
        received = preparation.get();
        return ScriptedKind::Open(path, std::move(preparation));
    }
    TMciPreparation* prepared = nullptr;
    TMciPreparation* received = nullptr;
};

} // namespace

void TestMediaPlayer::preparationReachesOpen()
{
    auto kind = std::make_shared<PreparingKind>();
    KindInPlace inPlace(kind);
    TMediaPlayer player;
    QVERIFY(kind->prepared != nullptr);
    player.FileName = write("tune.mid", steadyTune(1));
    player.Open();
    QCOMPARE(kind->received, kind->prepared);
}

void TestMediaPlayer::search_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("present"); // under the temporary folder
    QTest::addColumn<QString>("found");       // relative to it; empty: none

    // work/ is the working folder, app/bin/ holds the program file.
    QTest::newRow("working folder") << "muza.mid" << QStringList{"work/muza.mid", "app/bin/muza.mid"} << "work/muza.mid";
    QTest::newRow("beside the program")
        << "muza.mid" << QStringList{"app/bin/muza.mid", "app/share/tarvik/muza.mid"} << "app/bin/muza.mid";
    QTest::newRow("installed data folder")
        << "muza.mid" << QStringList{"app/share/tarvik/muza.mid"} << "app/share/tarvik/muza.mid";
    QTest::newRow("nowhere") << "muza.mid" << QStringList{"app/share/muza.mid", "work/other.mid"} << "";
    QTest::newRow("a folder of that name is no file")
        << "muza.mid" << QStringList{"work/muza.mid/", "app/bin/muza.mid"} << "app/bin/muza.mid";
    QTest::newRow("name with a folder is taken as it is")
        << "sub/muza.mid" << QStringList{"app/bin/sub/muza.mid", "work/sub/muza.mid"} << "work/sub/muza.mid";
}

void TestMediaPlayer::search()
{
    QFETCH(QString, name);
    QFETCH(QStringList, present);
    QFETCH(QString, found);

    const QDir root(m_dir->path());
    root.mkpath("work");
    root.mkpath("app/bin");
    for (const QString& entry : present) {
        if (entry.endsWith('/')) {
            root.mkpath(entry);
        } else {
            root.mkpath(QFileInfo(root.filePath(entry)).path());
            writeFile(root.filePath(entry), {'x'});
        }
    }
    const QString previous = QDir::currentPath();
    QDir::setCurrent(root.filePath("work"));
    const QString result = FindMediaFile(name, root.filePath("app/bin"));
    const QString resolved = result.isEmpty() ? QString() : QFileInfo(result).canonicalFilePath();
    QDir::setCurrent(previous);

    if (found.isEmpty())
        QCOMPARE(result, QString());
    else
        QCOMPARE(resolved, QFileInfo(root.filePath(found)).canonicalFilePath());
}

QTEST_GUILESS_MAIN(TestMediaPlayer)
#include "tst_media.moc"
