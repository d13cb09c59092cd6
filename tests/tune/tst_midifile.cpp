// The check of a standard MIDI file that opening does before FluidSynth sees
// it, and its agreement with FluidSynth's own player.

#include "tests/tune/MidiTrack.h"
#include "tune/Tune.h"

#include <fluidsynth.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <random>

// Checks parseMidiFile and readTuneFile, whose faults arrive as a TuneError with a Polish message
// that is compared word for word. Tables of small built files cover the lengths and the refusals,
// and one file is cut at each shorter length. A seeded random test then changes a real tune and
// holds each length the parser accepts against what FluidSynth reports after loading the same
// bytes. The last test puts files, links and a folder in a temporary directory and checks which
// can be read and what is said of the others.
Q_DECLARE_METATYPE(std::vector<std::uint8_t>)

namespace {

// A track of 8 x (2^28 - 1) ticks, the longest four-byte delta times, and
// then `more`: 2^31 - 8 + more in all.
std::vector<std::uint8_t> longTrack(std::uint32_t more)
{
    MidiTrack track;
    // A delta time cannot stand alone, so each long wait carries a small control change. Eight are
    // needed because one delta time holds 28 bits at most.
    for (int i = 0; i < 8; ++i)
        track.bytes(0x0FFFFFFF, {0xB0, 7, 100});
    // The rest of the wait goes before the end-of-track event: more = 7 gives 2^31 - 1 ticks, the
    // largest int, and more = 8 gives 2^31, one too many.
    return midiFile({track.end(more)});
}

} // namespace

// Qt Test pairs a slot with the one of the same name plus _data and runs it once per row of that
// table; slots without such a partner run once.
class TestMidiFile : public QObject {
    Q_OBJECT

private slots:
    void length_data();
    void length();
    void rejected_data();
    void rejected();
    void everyCutIsRejected();
    void whatIsAcceptedFluidSynthPlaysWhole();
    void readFailures();
};

void TestMidiFile::length_data()
{
    QTest::addColumn<std::vector<std::uint8_t>>("file");
    QTest::addColumn<qint64>("ticks");

    QTest::newRow("one note") << midiFile({MidiTrack().note(0, 60, 480).end()}) << qint64(480);
    QTest::newRow("silence after the last note counts")
        << midiFile({MidiTrack().note(0, 60, 480).end(960)}) << qint64(1440);
    QTest::newRow("the longest track gives the length")
        << midiFile({MidiTrack().note(0, 60, 100).end(), MidiTrack().note(50, 64, 700).end(), MidiTrack().end(10)})
        << qint64(750);
    QTest::newRow("format 0") << midiFile({MidiTrack().note(0, 60, 240).end()}, 0) << qint64(240);
    QTest::newRow("empty tune") << midiFile({MidiTrack().end()}) << qint64(0);
    // The status 0x90 is written once and the next three events reuse it. A velocity of 0 ends a
    // note, and the waits add up to 0 + 100 + 100 + 100 = 300 ticks.
    QTest::newRow("running status")
        << midiFile({MidiTrack().bytes(0, {0x90, 60, 100}).bytes(100, {62, 100}).bytes(100, {60, 0}).bytes(100, {62, 0}).end()})
        << qint64(300);
    QTest::newRow("program change and channel pressure take one data byte")
        << midiFile({MidiTrack().bytes(0, {0xC0, 5}).bytes(10, {0xD0, 64}).bytes(10, {0xE0, 0, 64}).end(10)})
        << qint64(30);
    // Each of these events states its own length, and the parser has to step over just that many
    // bytes: 4 for the name, 3 for the system exclusive with its closing 0xF7, and 3 for the
    // tempo.
    QTest::newRow("meta and system-exclusive events are skipped")
        << midiFile({MidiTrack()
                         .bytes(0, {0xFF, 0x03, 4, 'n', 'a', 'm', 'e'})
                         .bytes(0, {0xF0, 3, 0x7E, 0x7F, 0xF7})
                         .bytes(0, {0xFF, 0x51, 3, 0x07, 0xA1, 0x20})
                         .note(0, 60, 200)
                         .end()})
        << qint64(200);
    QTest::newRow("a four-byte delta time")
        << midiFile({MidiTrack().end(0x0FFFFFFF)}) << qint64(0x0FFFFFFF);
    // FluidSynth counts a track's ticks in an int.
    QTest::newRow("a track of 2^31 - 1 ticks") << longTrack(7) << qint64(INT_MAX);

    QTest::newRow("a chunk of another kind after the last track")
        << [] {
               auto file = midiFile({MidiTrack().note(0, 60, 480).end()});
               // Ten bytes: a name, a big-endian length of 2 and two bytes of data. The header
               // still counts one track, which has been read by then, so the extra chunk does no
               // harm here; rejected_data() puts the same bytes before the track, where they are
               // refused.
               file.insert(file.end(), {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 1, 2});
               return file;
           }()
        << qint64(480);
}

void TestMidiFile::length()
{
    QFETCH(std::vector<std::uint8_t>, file);
    QFETCH(qint64, ticks);
    QCOMPARE(parseMidiFile(file), ticks);
}

void TestMidiFile::rejected_data()
{
    QTest::addColumn<std::vector<std::uint8_t>>("file");
    QTest::addColumn<QString>("reason");

    const QString notMidi = QStringLiteral("to nie jest standardowy plik MIDI");
    const QByteArray text = "This is a text file, not a tune.\n";
    QTest::newRow("text") << std::vector<std::uint8_t>(text.begin(), text.end()) << notMidi;
    QTest::newRow("empty file") << std::vector<std::uint8_t>() << notMidi;
    QTest::newRow("RIFF wave header")
        << std::vector<std::uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'} << notMidi;

    auto smpte = midiFile({MidiTrack().end()});
    // This is the high byte of the division; its top bit turns the field from ticks per quarter
    // note into SMPTE time.
    smpte[12] = 0xE7; // -25 frames a second
    smpte[13] = 40;
    QTest::newRow("SMPTE time")
        << smpte << QStringLiteral("plik MIDI liczy czas w klatkach SMPTE, których odtwarzacz nie obsługuje");

    auto longHeader = midiFile({MidiTrack().end()});
    longHeader[7] = 8;
    QTest::newRow("header of eight bytes")
        << longHeader << QStringLiteral("plik MIDI jest uszkodzony: jego nagłówek nie ma sześciu bajtów, jak w standardowym pliku MIDI");

    auto format3 = midiFile({MidiTrack().end()});
    format3[9] = 3;
    QTest::newRow("format 3") << format3 << QStringLiteral("plik MIDI jest uszkodzony: nieznany format 3");

    QTest::newRow("no tracks") << midiFile({}) << QStringLiteral("plik MIDI jest uszkodzony: nie zawiera żadnej ścieżki");

    auto missingTrack = midiFile({MidiTrack().end(), MidiTrack().end()});
    // The count now says three while two tracks follow, so the reading runs out where track 3
    // should start.
    missingTrack[11] = 3;
    QTest::newRow("fewer tracks than the header says")
        << missingTrack << QStringLiteral("plik MIDI jest uszkodzony: kończy się przed ścieżką 3");

    // FluidSynth would read the counted tracks only: the conductor track
    // alone here, a tune of length 0.
    auto uncounted = midiFile({MidiTrack().bytes(0, {0xFF, 0x51, 3, 0x07, 0xA1, 0x20}).end(), MidiTrack().note(0, 60, 480).end(),
                               MidiTrack().note(0, 64, 480).end(), MidiTrack().note(0, 67, 480).end()});
    // Lowers the count from 4 to 1 and leaves three real tracks behind the counted one. Unlike a
    // chunk of an unknown kind after the last track, a further track is refused, since its notes
    // would be lost without a word.
    uncounted[11] = 1;
    QTest::newRow("more tracks than the header says")
        << uncounted << QStringLiteral("plik MIDI jest uszkodzony: zawiera więcej ścieżek, niż podaje jego nagłówek (1)");

    QTest::newRow("track without its end")
        << midiFile({MidiTrack().note(0, 60, 480)})
        << QStringLiteral("plik MIDI jest uszkodzony: ścieżka 1 nie ma zdarzenia końca ścieżki");
    QTest::newRow("data byte without a status")
        << midiFile({MidiTrack().bytes(0, {60, 100}).end()})
        << QStringLiteral("plik MIDI jest uszkodzony: ścieżka 1 zawiera zdarzenie bez bajtu statusu");
    QTest::newRow("real-time byte in a file")
        << midiFile({MidiTrack().bytes(0, {0xF8}).end()})
        << QStringLiteral("plik MIDI jest uszkodzony: ścieżka 1 zawiera zdarzenie, które nie należy do pliku");
    auto alien = midiFile({MidiTrack().note(0, 60, 480).end()});
    const std::vector<std::uint8_t> chunk = {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 1, 2};
    // Offset 14 is the end of the header chunk (8 bytes of name and length, 6 of data), so the
    // parser meets this chunk where it expects the first track.
    alien.insert(alien.begin() + 14, chunk.begin(), chunk.end());
    QTest::newRow("a chunk of another kind before the track")
        << alien << QStringLiteral("plik MIDI jest uszkodzony: zawiera blok „XYZW” tam, gdzie powinna się zaczynać ścieżka 1");
    auto binaryAlien = alien;
    // Overwrites the X of the chunk's name with a byte that is not printable; the message must
    // show it as a question mark.
    binaryAlien[14] = 0xFF;
    QTest::newRow("a chunk with a binary name")
        << binaryAlien << QStringLiteral("plik MIDI jest uszkodzony: zawiera blok „?YZW” tam, gdzie powinna się zaczynać ścieżka 1");
    // A track that ends inside an event, wherever in it, is said in Polish.
    const QString cut = QStringLiteral("plik MIDI jest uszkodzony: ścieżka 1 jest ucięta");
    // In these rows the file itself is not cut short: the track chunk is written with just the
    // bytes given, and it is the event that needs more than the track holds. Here the velocity is
    // missing.
    QTest::newRow("cut inside a note") << midiFile({MidiTrack().bytes(0, {0x90, 60})}) << cut;
    QTest::newRow("cut after a status byte") << midiFile({MidiTrack().bytes(0, {0x90})}) << cut;
    QTest::newRow("cut before a meta event's type") << midiFile({MidiTrack().bytes(0, {0xFF})}) << cut;
    QTest::newRow("cut before a system exclusive's length") << midiFile({MidiTrack().bytes(0, {0xF0})}) << cut;
    // The event announces 5 bytes and the track has 2 left.
    QTest::newRow("cut inside a system exclusive") << midiFile({MidiTrack().bytes(0, {0xF0, 5, 1, 2})}) << cut;
    // Written with raw() because the bytes must not pass through the delta time encoder. The top
    // bit of each 0x81 says that another byte follows, so the number would only end at the fifth
    // byte, 0x01.
    QTest::newRow("delta time of five bytes")
        << midiFile({MidiTrack().raw({0x81, 0x81, 0x81, 0x81, 0x01, 0xFF, 0x2F, 0x00})})
        << QStringLiteral("plik MIDI jest uszkodzony: ścieżka 1 ma czas delta dłuższy niż cztery bajty");
    QTest::newRow("a track of 2^31 ticks")
        << longTrack(8) << QStringLiteral("plik MIDI jest uszkodzony: ścieżka 1 jest dłuższa, niż odtwarzacz potrafi zliczyć");
}

void TestMidiFile::rejected()
{
    QFETCH(std::vector<std::uint8_t>, file);
    QFETCH(QString, reason);

    try {
        parseMidiFile(file);
        // QFAIL returns from the function, so the comparison below runs only for a file that was
        // refused.
        QFAIL("the file was accepted");
    } catch (const TuneError& e) {
        QCOMPARE(QString::fromStdString(e.what()), reason);
    }
}

// A file cut anywhere, as an interrupted download leaves it, is never taken
// for a shorter tune.
void TestMidiFile::everyCutIsRejected()
{
    const auto whole = midiFile({MidiTrack().bytes(0, {0xFF, 0x03, 2, 'a', 'b'}).note(0, 60, 480).note(0, 62, 480).end(),
                                 MidiTrack().bytes(0, {0xC1, 32}).note(0, 40, 960).end()});
    // Shows that the file is good before it is cut. Both tracks last 960 ticks, so a cut that
    // drops the whole second track would give the same length; only the header's count of two
    // gives it away.
    QCOMPARE(parseMidiFile(whole), qint64(960));
    // Starts at the empty file and stops one byte short of the whole.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        QVERIFY_THROWS_EXCEPTION(TuneError, parseMidiFile(cut));
    }
}

namespace {

// What FluidSynth's player makes of a file, rendered into memory: the length
// in ticks of what it plays; 0 when it plays nothing. (After refusing a file
// it still counts the tracks it read before the fault, but it is done.)
class FluidSynthPlayer {
public:
    FluidSynthPlayer()
    {
        // Replaces the log function at each level with one that does nothing; otherwise the
        // thousands of damaged tunes would fill the test's output. The setting holds for the whole
        // process.
        for (int level = 0; level < LAST_LOG_LEVEL; ++level)
            fluid_set_log_function(level, [](int, const char*, void*) {}, nullptr);
        m_settings = new_fluid_settings();
        // No audio driver is made, so the synthesiser advances only when loadedTicks() asks it for
        // samples.
        m_synth = new_fluid_synth(m_settings);
    }
    ~FluidSynthPlayer()
    {
        // The synthesiser was built on the settings, so it goes first.
        delete_fluid_synth(m_synth);
        delete_fluid_settings(m_settings);
    }

    // Gives each file a player of its own on the shared synthesiser, lets it run for one block and
    // reads its state. The steps must keep this order: before the block the file has not been
    // parsed, and after the player is deleted there is no length to ask for.
    std::int64_t loadedTicks(const std::vector<std::uint8_t>& file)
    {
        fluid_player_t* player = new_fluid_player(m_synth);
        fluid_player_add_mem(player, file.data(), file.size());
        fluid_player_play(player);
        // The player reads the file on the synthesiser's first block.
        float left[64], right[64];
        fluid_synth_write_float(m_synth, 64, left, 0, 1, right, 0, 1);
        // A player that refused the file is already done at this point, and its total would cover
        // only the tracks it had read; the status is what tells the two apart.
        const std::int64_t ticks
            = fluid_player_get_status(player) == FLUID_PLAYER_PLAYING ? fluid_player_get_total_ticks(player) : 0;
        fluid_player_stop(player);
        delete_fluid_player(player);
        // Clears the notes and controllers this file left behind, so that the next one starts from
        // a fresh state.
        fluid_synth_system_reset(m_synth);
        return ticks;
    }

private:
    fluid_settings_t* m_settings;
    fluid_synth_t* m_synth;
};

} // namespace

// Random changes to the program's own tune, as a damaged copy might have
// them: whatever the check lets through, FluidSynth's player loads whole,
// with the length the check found.
void TestMidiFile::whatIsAcceptedFluidSynthPlaysWhole()
{
    // The path comes in as a macro, which must expand to a string literal for QStringLiteral to
    // take it.
    QFile tuneFile(QStringLiteral(TARVIK_TUNE_PATH));
    QVERIFY(tuneFile.open(QIODevice::ReadOnly));
    const QByteArray data = tuneFile.readAll();
    const std::vector<std::uint8_t> tune(data.begin(), data.end());
    FluidSynthPlayer fluid;
    // The unchanged tune must agree first; otherwise a mismatch further down would say nothing
    // about the changes.
    QCOMPARE(fluid.loadedTicks(tune), parseMidiFile(tune));

    // A fixed seed makes each run try the same changes to the same tune, so a failing round can be
    // repeated. Plain remainders are used below because the standard distributions may differ
    // between libraries.
    std::mt19937 random(20261216);
    int accepted = 0;
    int refusedThatPlays = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> file = tune;
        const int changes = 1 + static_cast<int>(random() % 3);
        for (int c = 0; c < changes; ++c) {
            // Taken from the present size, since an earlier change in the same round may have
            // added or removed a byte.
            const std::size_t at = random() % file.size();
            // Overwrites a byte, flips one bit, inserts a byte or removes one. The last two also
            // shift all that follows, so chunk lengths stop matching; flipping bit 7 turns a data
            // byte into a status byte or back.
            switch (random() % 4) {
            case 0: file[at] = static_cast<std::uint8_t>(random()); break;
            case 1: file[at] ^= static_cast<std::uint8_t>(1u << (random() % 8)); break;
            case 2: file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random())); break;
            default: file.erase(file.begin() + static_cast<std::ptrdiff_t>(at)); break;
            }
        }
        std::int64_t length = 0;
        try {
            length = parseMidiFile(file);
        } catch (const TuneError&) {
            // A file whose chunk lengths or end-of-track events are wrong is
            // refused, although FluidSynth may play it; it is counted.
            if (fluid.loadedTicks(file) > 0)
                ++refusedThatPlays;
            // A refusal is never a failure here, even if FluidSynth would have played the file;
            // only accepted files go on to the comparison.
            continue;
        }
        ++accepted;
        // Leaves the test at the first difference, so the message after the loop is printed only
        // when all accepted files agreed.
        QCOMPARE(fluid.loadedTicks(file), length);
    }
    qInfo("%d of 3000 changed tunes accepted, all of them played whole; %d refused that FluidSynth would play",
          accepted, refusedThatPlays);
    // Guards against an empty success: a parser that refused nearly everything would pass the
    // comparisons without being tested by them.
    QVERIFY(accepted > 100);
}

// What the system says of a file that cannot be read, in our own words; and
// where the bound on a tune's size begins.
void TestMidiFile::readFailures()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString loop = dir.filePath("loop.mid");
    // The target does not exist yet, which a symbolic link allows. The next link points back, so
    // following either one never ends.
    QVERIFY(QFile::link(dir.filePath("other.mid"), loop));
    QVERIFY(QFile::link(loop, dir.filePath("other.mid")));
    // The largest tune taken, and one byte more (sparse: nothing on the disk).
    for (const qint64 size : {qint64(4) << 20, (qint64(4) << 20) + 1}) {
        // The size is also the name: 4 << 20 gives 4194304.mid and one more gives 4194305.mid, the
        // names the table below looks for.
        QFile file(dir.filePath(QStringLiteral("%1.mid").arg(size)));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
    }
    // The bound is inclusive: 4194304 bytes are read and 4194305 are refused. A missing folder is
    // reported like a missing file, and /dev/null stands for what can be opened but is no regular
    // file. A name of 300 characters is over the usual limit of 255 bytes; Linux answers with
    // error 36, which is reported by its number.
    const struct {
        QString path;
        QString reason; // empty: read whole
    } cases[] = {
        {dir.filePath("4194304.mid"), ""},
        {dir.filePath("4194305.mid"), "plik jest za duży jak na melodię (najwyżej 4 MiB)"},
        {dir.filePath("absent.mid"), "nie ma takiego pliku"},
        {dir.filePath("absent/tune.mid"), "nie ma takiego pliku"},
        {dir.path(), "to folder, a nie plik"},
        {loop, "nie można odczytać pliku: pętla dowiązań symbolicznych"},
        {QStringLiteral("/dev/null"), "to nie jest zwykły plik"},
        {dir.filePath(QString(300, 'x')), "nie można odczytać pliku: błąd systemowy nr 36"},
    };
    for (const auto& c : cases) {
        try {
            const std::size_t read = readTuneFile(QFile::encodeName(c.path).toStdString()).size();
            // Reading a file that should have been refused is a failure too, and the message names
            // its path.
            QVERIFY2(c.reason.isEmpty(), qPrintable(c.path + " was read"));
            QCOMPARE(qint64(read), QFileInfo(c.path).size());
        } catch (const TuneError& e) {
            // This also catches a refusal of the file that should be read: its expected reason is
            // empty, so a message with any text in it differs.
            QCOMPARE(QString::fromStdString(e.what()), c.reason);
        }
    }
}

// No application object is made; the tests use files, memory and FluidSynth but no event loop.
QTEST_APPLESS_MAIN(TestMidiFile)
#include "tst_midifile.moc"
