// The media player: opening, the rewind rule, play and stop against FluidSynth
// rendered into memory, the errors of a failed open, the constructs of a MIDI
// file that the player would not play, where a bare file name is looked
// for, and the program's own folder.

#include "tests/EachFunction.h"
#include "tests/tune/DamagedBanks.h"
#include "tests/tune/MidiTrack.h"
#include "tests/tune/RenderedPlayers.h"
#include "tune/Tune.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

Q_DECLARE_METATYPE(std::vector<std::uint8_t>)

namespace {

// 1 s of the tunes below is 960 ticks; the synthesiser renders in blocks of
// 64 samples, so positions are compared within a few blocks.
constexpr std::int64_t kTicksPerSecond = 960;
constexpr std::int64_t kSlack = 40;
// Below -80 dBFS: what the synthesiser leaves when nothing plays.
constexpr double kSilence = 1e-4;
// Below -120 dBFS: what the synthesiser renders with nothing to render.
constexpr double kFloor = 1e-6;
constexpr double kAudible = 0.02;

QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EMCIDeviceError& e) {
        return QString::fromStdString(e.what());
    }
    return QStringLiteral("(nothing raised)");
}

QByteArray asBytes(const std::vector<std::uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

} // namespace

class TestMediaPlayer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void playIsAudibleStopIsSilent();
    void playAfterStopContinuesWhereItStopped_data();
    void playAfterStopContinuesWhereItStopped();
    void endOfTheTune();
    void tuneReplacedAfterTheOpen_data();
    void tuneReplacedAfterTheOpen();
    void heldNoteEndsWithTheTune();
    void emptyTune();
    void noteAtTheStartHeard_data();
    void noteAtTheStartHeard();
    void tuneLevel();

    void withoutDevice_data();
    void withoutDevice();
    void openFailures_data();
    void openFailures();
    void constructsThePlayerRefuses_data();
    void constructsThePlayerRefuses();

    void search_data();
    void search();
    void programFolderAtTheLengthLimit_data();
    void programFolderAtTheLengthLimit();

private:
    QString write(const QString& name, const std::vector<std::uint8_t>& bytes)
    {
        const QString path = m_dir->filePath(name);
        writeFile(path, bytes);
        return path;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RenderedPlayers> m_rendered;
};

void TestMediaPlayer::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_rendered = std::make_unique<RenderedPlayers>();
}

// The row's players, their input closed as its media players went, end by
// themselves; the next row starts once they have (in the sanitizer build
// each one's leak check at its end takes a processor for a while).
void TestMediaPlayer::cleanup()
{
    m_rendered.reset();
    QTRY_VERIFY_WITH_TIMEOUT(QCoreApplication::instance()->findChildren<QProcess*>(QString(), Qt::FindDirectChildrenOnly).isEmpty(),
                             10000);
}

void TestMediaPlayer::playIsAudibleStopIsSilent()
{
    TMediaPlayer player;
    player.FileName = write("tune.mid", steadyTune(5));
    player.Open();
    QVERIFY(player.isOpen());
    QCOMPARE(player.position(), 0);

    // Nothing sounds before play.
    QVERIFY(render(player, 0.3).peak < kSilence);
    player.Play();
    const Loudness playing = render(player, 1.0);
    QVERIFY2(playing.rms > kAudible, qPrintable(QString::number(playing.rms)));

    player.Stop();
    // The synthesiser takes a few blocks to act on the stop; after that there
    // is no sound at all, no release and no echo.
    const Loudness release = render(player, 0.1);
    QVERIFY2(release.rms < playing.rms / 10, qPrintable(QString::number(release.rms)));
    const Loudness stopped = render(player, 1.0);
    QVERIFY2(stopped.peak < kSilence, qPrintable(QString::number(stopped.peak)));
}

// A play after a stop goes on from where the tune stopped, and starts from
// silence: a held chord (with as much reverb as a channel can ask for) that
// sounded until the stop is heard no more, not even its reverb.
void TestMediaPlayer::playAfterStopContinuesWhereItStopped_data()
{
    QTest::addColumn<std::vector<std::uint8_t>>("tune");
    QTest::addColumn<double>("stopAt"); // seconds
    QTest::addColumn<bool>("heardAgain");

    QTest::newRow("a steady tune goes on") << steadyTune(5) << 2.0 << true;
    MidiTrack chord;
    chord.bytes(0, {0xC0, 19}).bytes(0, {0xB0, 91, 127}); // church organ, all the reverb
    for (const int key : {60, 64, 67})
        chord.bytes(0, {0x90, key, 100});
    for (const int key : {60, 64, 67})
        chord.bytes(key == 60 ? 5 * kTicksPerSecond : 0, {0x80, key, 0});
    QTest::newRow("a chord held from the start rings no more") << midiFile({chord.end()}) << 0.5 << false;
}

void TestMediaPlayer::playAfterStopContinuesWhereItStopped()
{
    QFETCH(std::vector<std::uint8_t>, tune);
    QFETCH(double, stopAt);
    QFETCH(bool, heardAgain);
    TMediaPlayer player;
    player.FileName = write("tune.mid", tune);
    player.Open();

    player.Play();
    QVERIFY(render(player, stopAt).rms > kAudible);
    player.Stop();
    const std::int64_t stoppedAt = player.position();
    QVERIFY2(std::abs(stoppedAt - std::int64_t(stopAt * kTicksPerSecond)) <= kSlack, qPrintable(QString::number(stoppedAt)));

    // Time passing while stopped moves nothing.
    render(player, 1.0);
    QCOMPARE(player.position(), stoppedAt);

    player.Play();
    const Loudness again = render(player, 1.0);
    if (heardAgain)
        QVERIFY2(again.rms > kAudible, qPrintable(QString::number(again.rms)));
    else
        QVERIFY2(again.peak < kFloor, qPrintable(QString::number(again.peak)));
    const std::int64_t now = player.position();
    QVERIFY2(std::abs(now - (stoppedAt + kTicksPerSecond)) <= kSlack, qPrintable(QString::number(now)));

    // A second stop in the same place changes nothing either.
    player.Stop();
    player.Stop();
    QVERIFY(std::abs(player.position() - now) <= kSlack);
}

void TestMediaPlayer::endOfTheTune()
{
    TMediaPlayer player;
    player.FileName = write("tune.mid", steadyTune(1));
    player.Open();
    QCOMPARE(player.length(), kTicksPerSecond);

    player.Play();
    render(player, 1.5);
    QCOMPARE(player.position(), player.length());
    // No loop, no restart: after the tails, silence for good.
    render(player, 1.5);
    QVERIFY(render(player, 2.0).peak < kSilence);
    QCOMPARE(player.position(), player.length());

    // Stop at the end changes nothing audible and leaves the position.
    player.Stop();
    QVERIFY(render(player, 0.5).peak < kSilence);
    QCOMPARE(player.position(), player.length());

    // The next play starts again from the beginning and plays it through.
    player.Play();
    QVERIFY(render(player, 0.5).rms > kAudible);
    const std::int64_t position = player.position();
    QVERIFY2(std::abs(position - kTicksPerSecond / 2) <= kSlack, qPrintable(QString::number(position)));
    render(player, 1.0);
    QCOMPARE(player.position(), player.length());
}

// The tune's file replaced after the open (by a longer tune, renamed over it
// or written into it): what plays is what the open checked, so its end is
// where the open found it, and the rewind rule holds.
void TestMediaPlayer::tuneReplacedAfterTheOpen_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("another file renamed over it") << false;
    QTest::newRow("written over in place") << true;
}

void TestMediaPlayer::tuneReplacedAfterTheOpen()
{
    QFETCH(bool, inPlace);
    TMediaPlayer player;
    player.FileName = write("tune.mid", steadyTune(1));
    player.Open();
    if (inPlace)
        writeFile(player.FileName, steadyTune(60));
    else
        QVERIFY(std::rename(QFile::encodeName(write("long.mid", steadyTune(60))).constData(),
                            QFile::encodeName(player.FileName).constData()) == 0);
    QCOMPARE(player.length(), kTicksPerSecond);

    player.Play();
    render(player, 1.5);
    QCOMPARE(player.position(), player.length());
    render(player, 1.5);
    QVERIFY(render(player, 1.0).peak < kSilence);
    // Off and on: the whole tune again, to its end, then silence; off.
    player.Stop();
    player.Play();
    QVERIFY(render(player, 0.5).rms > kAudible);
    render(player, 1.0);
    QCOMPARE(player.position(), player.length());
    render(player, 1.5);
    QVERIFY(render(player, 1.0).peak < kSilence);
    player.Stop();
    QVERIFY(render(player, 1.0).peak < kSilence);
}

// A note whose note-off the file lacks (an organ, which never decays by
// itself), held by the sustain pedal on another channel too: both fall
// silent once the tune has ended.
void TestMediaPlayer::heldNoteEndsWithTheTune()
{
    MidiTrack track;
    track.bytes(0, {0xC0, 19})          // church organ
        .bytes(0, {0x90, 60, 100})      // never released
        .bytes(0, {0xC1, 19})
        .bytes(0, {0xB1, 64, 127})      // sustain pedal down, never up
        .bytes(0, {0x91, 67, 100})
        .bytes(240, {0x81, 67, 0})
        .end(480);
    TMediaPlayer player;
    player.FileName = write("held.mid", midiFile({track}));
    player.Open();
    player.Play();
    QVERIFY(render(player, 0.4).rms > kAudible);
    render(player, 0.5);
    QCOMPARE(player.position(), player.length());
    // The release and the reverb die away within two seconds.
    render(player, 2.0);
    const Loudness after = render(player, 1.0);
    QVERIFY2(after.peak < kSilence, qPrintable(QString::number(after.peak)));
}

void TestMediaPlayer::emptyTune()
{
    TMediaPlayer player;
    player.FileName = write("empty.mid", midiFile({MidiTrack().end()}));
    player.Open();
    QCOMPARE(player.length(), 0);

    for (int i = 0; i < 2; ++i) {
        player.Play();
        QVERIFY(render(player, 0.5).peak < kSilence);
        QCOMPARE(player.position(), 0);
        player.Stop();
        QCOMPARE(player.position(), 0);
    }
}

// A tune whose only note is at its very start is heard whole, at the first
// play and at the play after its end (which rewinds it).
void TestMediaPlayer::noteAtTheStartHeard_data()
{
    QTest::addColumn<bool>("afterTheEnd");
    QTest::newRow("at the first play") << false;
    QTest::newRow("at the play after its end") << true;
}

void TestMediaPlayer::noteAtTheStartHeard()
{
    QFETCH(bool, afterTheEnd);
    TMediaPlayer player;
    player.FileName = write("short.mid", midiFile({MidiTrack().bytes(0, {0xC0, 0}).note(0, 60, 240).end()}));
    player.Open();
    if (afterTheEnd) {
        player.Play();
        render(player, 2.0);
        QCOMPARE(player.position(), player.length());
        QVERIFY(render(player, 0.5).peak < kSilence);
    }
    player.Play();
    const Loudness heard = render(player, 0.2);
    QVERIFY2(heard.peak > kAudible, qPrintable(QString::number(heard.peak)));
    render(player, 0.1);
    QCOMPARE(player.position(), player.length());
}

// The tune itself, on the program's bank, peaks near -6 dBFS: loud enough to be
// heard at a normal listening level, with room left before clipping.
void TestMediaPlayer::tuneLevel()
{
    TMediaPlayer player;
    player.FileName = QStringLiteral(TARVIK_TUNE_PATH);
    player.Open();
    player.Play();
    double peak = 0;
    double seconds = 0;
    while (player.position() < player.length() && seconds < 120) {
        peak = std::max(peak, render(player, 1.0).peak);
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
    TMediaPlayer player;
    if (tryToOpen) {
        player.FileName = m_dir->filePath("absent.mid");
        QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, player.Open());
    }
    QVERIFY(!player.isOpen());
    QCOMPARE(errorOf([&] { player.Play(); }), "No MCI device open");
    QCOMPARE(errorOf([&] { player.Stop(); }), "No MCI device open");
    QCOMPARE(errorOf([&] { player.Play(); }), "No MCI device open");
}

namespace {

// A Unix socket that accepts connections, as a sound server's does.
class ListeningSocket {
public:
    explicit ListeningSocket(const QString& path)
    {
        m_fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()) + 1);
        if (bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(m_fd, 4) != 0)
            qFatal("cannot listen on %s", name.constData());
    }
    ~ListeningSocket() { close(m_fd); }

private:
    int m_fd;
};

// The calling thread's file access as another user's. Linux takes the
// thread's override of file permissions away while its file user is not
// root, and gives it back with root.
class FileAccessAs {
public:
    explicit FileAccessAs(uid_t user) : m_previous(static_cast<uid_t>(setfsuid(user))) {}
    ~FileAccessAs() { setfsuid(m_previous); }
    FileAccessAs(const FileAccessAs&) = delete;
    FileAccessAs& operator=(const FileAccessAs&) = delete;
    // (An invalid id changes nothing, and answers the one in force.)
    static uid_t current() { return static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))); }

private:
    uid_t m_previous;
};

} // namespace

void TestMediaPlayer::openFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("message"); // %1: the file, %2: the temporary folder

    const QByteArray tune = asBytes(steadyTune(2));

    QTest::newRow("missing file") << "absent.mid" << QByteArray() << ""
                                  << "Nie można otworzyć „%1”: nie ma takiego pliku";
    QTest::newRow("not a MIDI file") << "letter.mid" << QByteArray("Dear user,\nthis is no tune.\n") << ""
                                     << "Nie można otworzyć „%1”: to nie jest standardowy plik MIDI";
    QTest::newRow("empty file") << "nothing.mid" << QByteArray("") << ""
                                << "Nie można otworzyć „%1”: to nie jest standardowy plik MIDI";
    QTest::newRow("truncated MIDI file") << "cut.mid" << tune.left(tune.size() / 2) << ""
                                         << "Nie można otworzyć „%1”: plik MIDI jest uszkodzony: ścieżka 1 jest ucięta";
    QTest::newRow("unsupported extension") << "tune.wav" << tune << ""
                                           << "Nie można otworzyć „%1”: plików typu .wav nie można odtwarzać";
    QTest::newRow("no extension") << "tune" << tune << ""
                                  << "Nie można otworzyć „%1”: nazwa pliku nie ma rozszerzenia, po którym można poznać rodzaj pliku";
    QTest::newRow("FIFO in place of the tune") << "pipe.mid" << QByteArray() << "fifo"
                                               << "Nie można otworzyć „%1”: to nie jest zwykły plik";
    // Sparse: it takes no room on the disk, and is not read.
    QTest::newRow("3 GB tune") << "huge.mid" << QByteArray() << "huge"
                               << "Nie można otworzyć „%1”: plik jest za duży jak na melodię (najwyżej 4 MiB)";
    QTest::newRow("file cannot be read") << "locked.mid" << tune << "unreadable"
                                         << "Nie można otworzyć „%1”: nie można odczytać pliku: brak uprawnień";
    QTest::newRow("socket in place of the tune") << "socket.mid" << QByteArray() << "socket"
                                                 << "Nie można otworzyć „%1”: nie można odczytać pliku: nie ma takiego urządzenia";
    QTest::newRow("a loop of symbolic links") << "loop.mid" << QByteArray() << "loop"
                                              << "Nie można otworzyć „%1”: nie można odczytać pliku: pętla dowiązań symbolicznych";
    QTest::newRow("no file descriptor left") << "tune.mid" << tune << "no descriptors"
                                             << "Nie można otworzyć „%1”: nie można odczytać pliku: za dużo otwartych plików";
    QTest::newRow("no sound bank") << "tune.mid" << tune << "missing bank"
                                   << "Nie można odtworzyć „%1”: nie ma banku brzmień „/nonexistent/bank.sf2”";
    QTest::newRow("bank that is no bank") << "tune.mid" << tune << "text bank"
                                          << "Nie można odtworzyć „%1”: bank brzmień „%2/bank.sf2” nie jest plikiem SoundFont ani DLS";
    QTest::newRow("bank cut short") << "tune.mid" << tune << "cut bank"
                                    << "Nie można odtworzyć „%1”: bank brzmień „%2/bank.sf2” jest uszkodzony: jest krótszy, niż podaje jego nagłówek";
    QTest::newRow("FIFO in place of the bank") << "tune.mid" << tune << "fifo bank"
                                               << "Nie można odtworzyć „%1”: bank brzmień „%2/bank.sf2” nie jest zwykłym plikiem";
    QTest::newRow("no audio output") << "tune.mid" << tune << "no output"
                                     << "Nie można odtworzyć „%1”: nie można otworzyć wyjścia dźwięku (próbowano PulseAudio i ALSA)";
}

void TestMediaPlayer::openFailures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, setUp);
    QFETCH(QString, message);

    const QString path = m_dir->filePath(name);
    const QString bank = m_dir->filePath("bank.sf2");
    if (!content.isNull())
        writeFile(path, std::vector<std::uint8_t>(content.begin(), content.end()));

    EngineOptions options = withoutAudioOutput();
    std::unique_ptr<ListeningSocket> socket;
    std::optional<FileAccessAs> unprivileged;
    rlimit descriptors{};
    getrlimit(RLIMIT_NOFILE, &descriptors);
    if (setUp == "fifo") {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (setUp == "huge") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(3) << 30));
    } else if (setUp == "unreadable") {
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        // Root reads any file: the open is made as nobody, whom the folder
        // lets through to the file.
        if (geteuid() == 0) {
            QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ExeOwner | QFileDevice::ExeOther));
            constexpr uid_t kNobody = 65534;
            unprivileged.emplace(kNobody);
            QCOMPARE(FileAccessAs::current(), kNobody);
        }
    } else if (setUp == "loop") {
        QCOMPARE(::symlink("loop.mid", QFile::encodeName(path).constData()), 0);
    } else if (setUp == "socket") {
        socket = std::make_unique<ListeningSocket>(path);
    } else if (setUp == "missing bank") {
        options.soundBank = "/nonexistent/bank.sf2";
    } else if (setUp == "text bank") {
        writeFile(bank, {'n', 'o', ' ', 'b', 'a', 'n', 'k'});
        options.soundBank = bank.toStdString();
    } else if (setUp == "cut bank") {
        QFile system(QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2"));
        QVERIFY(system.open(QIODevice::ReadOnly));
        const QByteArray head = system.read(64 * 1024);
        writeFile(bank, std::vector<std::uint8_t>(head.begin(), head.end()));
        options.soundBank = bank.toStdString();
    } else if (setUp == "fifo bank") {
        QCOMPARE(mkfifo(QFile::encodeName(bank).constData(), 0600), 0);
        options.soundBank = bank.toStdString();
    } else if (setUp == "no output") {
        // Real drivers aimed at a server that is not there, and at ALSA's
        // default on a machine without a sound card.
        if (QDir(QStringLiteral("/dev/snd")).entryList({QStringLiteral("pcmC*p")}, QDir::System).size() > 0)
            QSKIP("this machine has a sound card");
        options.audioDrivers = {"pulseaudio", "alsa"};
        options.settings = {{"audio.pulseaudio.server", "unix:/nonexistent/pulse/native"}};
    }
    RenderedPlayers rendered(options);

    TMediaPlayer player;
    player.FileName = path;
    message.replace("%1", path).replace("%2", m_dir->path());
    if (setUp == "no descriptors") {
        // The next descriptor is the first one over the limit.
        const int next = dup(STDIN_FILENO);
        close(next);
        rlimit fewer = descriptors;
        fewer.rlim_cur = static_cast<rlim_t>(next);
        setrlimit(RLIMIT_NOFILE, &fewer);
    }
    const QString error = errorOf([&] { player.Open(); });
    setrlimit(RLIMIT_NOFILE, &descriptors);
    QCOMPARE(error, message);
    QVERIFY(!player.isOpen());
    QCOMPARE(errorOf([&] { player.Play(); }), "No MCI device open");
}

// Constructs of a MIDI file that FluidSynth's player refuses a whole file
// for, beside their near neighbours that it plays: each file is either
// refused when it is opened, with the reason, or heard.
void TestMediaPlayer::constructsThePlayerRefuses_data()
{
    QTest::addColumn<std::vector<std::uint8_t>>("file");
    QTest::addColumn<QString>("refusal"); // empty: it plays

    const auto tune = [](std::initializer_list<std::initializer_list<int>> events) {
        MidiTrack track;
        track.bytes(0, {0xC0, 0});
        for (const auto& event : events)
            track.bytes(0, event);
        track.note(0, 60, 480).end();
        return midiFile({track});
    };
    const QString damaged = QStringLiteral("plik MIDI jest uszkodzony: ");

    std::vector<std::uint8_t> alien = tune({});
    const std::vector<std::uint8_t> chunk = {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 1, 2};
    auto before = alien;
    before.insert(before.begin() + 14, chunk.begin(), chunk.end());
    QTest::newRow("unknown chunk before the track")
        << before << damaged + "zawiera blok „XYZW” tam, gdzie powinna się zaczynać ścieżka 1";
    auto between = midiFile({MidiTrack().end(), MidiTrack().bytes(0, {0xC0, 0}).note(0, 60, 480).end()});
    between.insert(between.begin() + 14 + 8 + 4, chunk.begin(), chunk.end());
    QTest::newRow("unknown chunk between tracks")
        << between << damaged + "zawiera blok „XYZW” tam, gdzie powinna się zaczynać ścieżka 2";
    auto after = alien;
    after.insert(after.end(), chunk.begin(), chunk.end());
    QTest::newRow("unknown chunk after the last track") << after << "";

    QTest::newRow("end of track with data")
        << midiFile({MidiTrack().bytes(0, {0xC0, 0}).note(0, 60, 480).bytes(0, {0xFF, 0x2F, 1, 0})})
        << damaged + "ścieżka 1 ma zdarzenie końca ścieżki o długości 1 bajtu zamiast 0";
    QTest::newRow("tempo of two bytes") << tune({{0xFF, 0x51, 2, 0x07, 0xA1}})
                                        << damaged + "ścieżka 1 ma zdarzenie tempa o długości 2 bajtów zamiast 3";
    QTest::newRow("tempo of three bytes") << tune({{0xFF, 0x51, 3, 0x07, 0xA1, 0x20}}) << "";
    QTest::newRow("tempo zero") << tune({{0xFF, 0x51, 3, 0, 0, 0}}) << damaged + "ścieżka 1 ustawia zerowe tempo";
    QTest::newRow("time signature of three bytes")
        << tune({{0xFF, 0x58, 3, 4, 2, 24}}) << damaged + "ścieżka 1 ma zdarzenie metrum o długości 3 bajtów zamiast 4";
    QTest::newRow("time signature of four bytes") << tune({{0xFF, 0x58, 4, 4, 2, 24, 8}}) << "";
    QTest::newRow("key signature of one byte")
        << tune({{0xFF, 0x59, 1, 0}}) << damaged + "ścieżka 1 ma zdarzenie tonacji o długości 1 bajtu zamiast 2";
    QTest::newRow("SMPTE offset of four bytes")
        << tune({{0xFF, 0x54, 4, 0, 0, 0, 0}}) << damaged + "ścieżka 1 ma zdarzenie przesunięcia SMPTE o długości 4 bajtów zamiast 5";
    QTest::newRow("text of any length") << tune({{0xFF, 0x01, 3, 'a', 'b', 'c'}}) << "";
    QTest::newRow("system exclusive") << tune({{0xF0, 3, 0x7E, 0x7F, 0xF7}}) << "";
    QTest::newRow("escape event") << tune({{0xF7, 1, 0xF8}})
                                  << damaged + "ścieżka 1 zawiera zdarzenie ucieczki (F7), którego odtwarzacz nie potrafi odczytać";

    std::vector<MidiTrack> many(128, MidiTrack().end());
    many[0] = MidiTrack().bytes(0, {0xC0, 0}).note(0, 60, 480).end();
    auto manyTracks = [&many](std::size_t count) {
        std::vector<std::uint8_t> out = midiFile({many[0]});
        out[10] = static_cast<std::uint8_t>(count >> 8);
        out[11] = static_cast<std::uint8_t>(count & 0xFF);
        for (std::size_t i = 1; i < count; ++i) {
            out.insert(out.end(), {'M', 'T', 'r', 'k'});
            put32(out, static_cast<std::uint32_t>(many[i].data().size()));
            out.insert(out.end(), many[i].data().begin(), many[i].data().end());
        }
        return out;
    };
    QTest::newRow("127 tracks") << manyTracks(127) << "";
    QTest::newRow("128 tracks") << manyTracks(128)
                                << "plik MIDI ma za dużo ścieżek (128); odtwarzacz odtwarza najwyżej 127";
}

void TestMediaPlayer::constructsThePlayerRefuses()
{
    QFETCH(std::vector<std::uint8_t>, file);
    QFETCH(QString, refusal);

    TMediaPlayer player;
    player.FileName = write("tune.mid", file);
    if (!refusal.isEmpty()) {
        QCOMPARE(errorOf([&] { player.Open(); }),
                 QStringLiteral("Nie można otworzyć „%1”: %2").arg(player.FileName, refusal));
        return;
    }
    player.Open();
    player.Play();
    const Loudness heard = render(player, 0.4);
    QVERIFY2(heard.rms > kAudible, qPrintable(QString::number(heard.rms)));
}

void TestMediaPlayer::search_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("program");      // the program's folder, under the temporary folder
    QTest::addColumn<QByteArrayList>("present");  // under the temporary folder; "a -> b": a link
    QTest::addColumn<QByteArray>("found");        // relative to it; empty: none

    // work/ is the working folder, app/bin/ holds the program file.
    const QByteArray bin = "app/bin";
    QTest::newRow("working folder") << QByteArray("muza.mid") << bin
                                    << QByteArrayList{"work/muza.mid", "app/bin/muza.mid"} << QByteArray("work/muza.mid");
    QTest::newRow("beside the program") << QByteArray("muza.mid") << bin
                                        << QByteArrayList{"app/bin/muza.mid", "app/share/tarvik/muza.mid"}
                                        << QByteArray("app/bin/muza.mid");
    QTest::newRow("installed data folder") << QByteArray("muza.mid") << bin
                                           << QByteArrayList{"app/share/tarvik/muza.mid"}
                                           << QByteArray("app/share/tarvik/muza.mid");
    QTest::newRow("nowhere") << QByteArray("muza.mid") << bin << QByteArrayList{"app/share/muza.mid", "work/other.mid"}
                             << QByteArray();
    QTest::newRow("a folder of that name is no file") << QByteArray("muza.mid") << bin
                                                      << QByteArrayList{"work/muza.mid/", "app/bin/muza.mid"}
                                                      << QByteArray("app/bin/muza.mid");
    QTest::newRow("name with a folder is taken as it is") << QByteArray("sub/muza.mid") << bin
                                                          << QByteArrayList{"app/bin/sub/muza.mid", "work/sub/muza.mid"}
                                                          << QByteArray("work/sub/muza.mid");
    // Found, so that its read says why it cannot be read.
    QTest::newRow("a loop of links") << QByteArray("muza.mid") << bin
                                     << QByteArrayList{"work/muza.mid -> loop", "work/loop -> muza.mid", "app/bin/muza.mid"}
                                     << QByteArray("work/muza.mid");
    QTest::newRow("a link to nothing is no file") << QByteArray("muza.mid") << bin
                                                  << QByteArrayList{"work/muza.mid -> gone", "app/bin/muza.mid"}
                                                  << QByteArray("app/bin/muza.mid");
    QTest::newRow("a program folder whose name is not UTF-8")
        << QByteArray("muza.mid") << QByteArray("app\xff\xfe/bin") << QByteArrayList{"app\xff\xfe/share/tarvik/muza.mid"}
        << QByteArray("app\xff\xfe/share/tarvik/muza.mid");
}

void TestMediaPlayer::search()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, program);
    QFETCH(QByteArrayList, present);
    QFETCH(QByteArray, found);

    const QByteArray root = QFile::encodeName(m_dir->path()) + '/';
    // Qt cannot name a folder that is not UTF-8, so cannot remove it either.
    const auto cleanUp = qScopeGuard([&] {
        for (const auto& entry : std::filesystem::directory_iterator(root.toStdString()))
            std::filesystem::remove_all(entry.path());
    });
    for (QByteArray entry : present + QByteArrayList{"work/", program + '/'}) {
        QByteArray target;
        if (const qsizetype arrow = entry.indexOf(" -> "); arrow >= 0) {
            target = entry.mid(arrow + 4);
            entry.truncate(arrow);
        }
        const QByteArray path = root + entry;
        // Each folder on the way, made byte for byte.
        for (qsizetype at = root.size(); (at = path.indexOf('/', at + 1)) > 0;)
            ::mkdir(path.left(at).constData(), 0700);
        if (!target.isEmpty()) {
            QCOMPARE(::symlink(target.constData(), path.constData()), 0);
        } else if (!entry.endsWith('/')) {
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, "x", 1), 1);
            ::close(fd);
        }
    }
    const QString previous = QDir::currentPath();
    QDir::setCurrent(m_dir->filePath("work"));
    const QByteArray result = findMediaFile(name, root + program);
    QDir::setCurrent(previous);

    // Relative to the working folder, or absolute.
    const QByteArray absolute = result.isEmpty() || result.startsWith('/') ? result : root + "work/" + result;
    QCOMPARE(QDir::cleanPath(QString::fromLatin1(absolute)),
             found.isEmpty() ? QString() : QDir::cleanPath(QString::fromLatin1(root + found)));
}

// A copy of this program run from a path of the given length (the folders
// on the way made to fit it) says where its folder is: up to the longest
// path the system names, all of it; past that, nothing.
void TestMediaPlayer::programFolderAtTheLengthLimit_data()
{
    QTest::addColumn<int>("length"); // of the program file's path, in bytes
    QTest::addColumn<bool>("named");
    QTest::newRow("PATH_MAX - 1 bytes") << PATH_MAX - 1 << true;
    QTest::newRow("PATH_MAX bytes") << PATH_MAX << false;
}

void TestMediaPlayer::programFolderAtTheLengthLimit()
{
    QFETCH(int, length);
    QFETCH(bool, named);

    const QByteArray root = QFile::encodeName(m_dir->path());
    const QByteArray name = "program";
    // "/f...f" folders of at most 201 bytes each, up to the program's "/".
    const qsizetype rest = length - root.size() - name.size() - 1;
    const qsizetype parts = (rest + 200) / 201;
    QByteArrayList folders{root};
    for (qsizetype i = 0; i < parts; ++i) {
        folders.append(folders.last() + '/' + QByteArray(rest / parts - 1 + (i < rest % parts), 'f'));
        QCOMPARE(::mkdir(folders.last().constData(), 0700), 0);
    }
    const QByteArray folder = folders.last();
    QCOMPARE(folder.size() + 1 + name.size(), length);
    // A path that long can only be reached from its folder.
    const int at = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(at >= 0);
    const auto cleanUp = qScopeGuard([&] {
        ::unlinkat(at, name.constData(), 0);
        ::close(at);
        for (qsizetype i = folders.size() - 1; i > 0; --i)
            ::rmdir(folders[i].constData());
    });
    QFile self(QCoreApplication::applicationFilePath());
    QVERIFY(self.open(QIODevice::ReadOnly));
    const QByteArray program = self.readAll();
    const int copy = ::openat(at, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
    QVERIFY(copy >= 0);
    QCOMPARE(::write(copy, program.constData(), size_t(program.size())), ssize_t(program.size()));
    ::close(copy);

    QProcess child;
    child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && exec ./program --program-folder"),
                                            QStringLiteral("sh"), QFile::decodeName(folder)});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardOutput(), named ? folder : QByteArray());
}

int main(int argc, char* argv[])
{
    // A copy of this program says where its folder is.
    if (argc == 2 && std::strcmp(argv[1], "--program-folder") == 0) {
        const QByteArray folder = programFolder();
        return std::fwrite(folder.constData(), 1, std::size_t(folder.size()), stdout) == std::size_t(folder.size()) ? 0 : 1;
    }
    QCoreApplication application(argc, argv);
    TestMediaPlayer test;
    return execEachFunction(&test, argc, argv);
}
#include "tst_media.moc"
