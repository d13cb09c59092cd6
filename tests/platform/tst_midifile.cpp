// The check of a standard MIDI file that opening does before FluidSynth sees it.

#include "MidiBuilder.h"
#include "MidiFile.h"

#include <QTest>

// Feeds parseMidiFile small MIDI files built in memory and compares what comes back: tick length,
// track count and division for good files, the exact text of a MidiFileError for bad ones. The
// files sit in tables, one to a row, and Qt Test runs the matching check once per row. Several bad
// files start as good ones whose header bytes are then overwritten. A last test cuts one good file
// at each shorter length. The macro lets a byte vector serve as a table column.
Q_DECLARE_METATYPE(std::vector<std::uint8_t>)

class TestMidiFile : public QObject {
    Q_OBJECT

private slots:
    void length_data();
    void length();
    void rejected_data();
    void rejected();
    void everyCutIsRejected();
};

void TestMidiFile::length_data()
{
    // The column names and types must match the QFETCH lines in length(), and each row streams its
    // values in this order. The ticks are wrapped in qint64 because a plain int would not match
    // the column's type.
    QTest::addColumn<std::vector<std::uint8_t>>("file");
    QTest::addColumn<qint64>("ticks");
    QTest::addColumn<int>("tracks");

    QTest::newRow("one note") << midiFile({MidiTrack().note(0, 60, 480).end()}) << qint64(480) << 1;
    QTest::newRow("silence after the last note counts")
        << midiFile({MidiTrack().note(0, 60, 480).end(960)}) << qint64(1440) << 1;
    // Tracks play side by side, so their lengths are not added: they run 100, 50 + 700 = 750 and
    // 10 ticks, and the file lasts 750.
    QTest::newRow("the longest track gives the length")
        << midiFile({MidiTrack().note(0, 60, 100).end(), MidiTrack().note(50, 64, 700).end(), MidiTrack().end(10)})
        << qint64(750) << 3;
    QTest::newRow("format 0") << midiFile({MidiTrack().note(0, 60, 240).end()}, 0) << qint64(240) << 1;
    QTest::newRow("empty tune") << midiFile({MidiTrack().end()}) << qint64(0) << 1;
    QTest::newRow("running status")
        << midiFile({MidiTrack().bytes(0, {0x90, 60, 100}).bytes(100, {62, 100}).bytes(100, {60, 0}).bytes(100, {62, 0}).end()})
        << qint64(300) << 1;
    // A parser that took two data bytes after 0xC0 or 0xD0 would swallow the next delta time and
    // lose its place in the track.
    QTest::newRow("program change and channel pressure take one data byte")
        << midiFile({MidiTrack().bytes(0, {0xC0, 5}).bytes(10, {0xD0, 64}).bytes(10, {0xE0, 0, 64}).end(10)})
        << qint64(30) << 1;
    QTest::newRow("meta and system-exclusive events are skipped")
        << midiFile({MidiTrack()
                         .bytes(0, {0xFF, 0x03, 4, 'n', 'a', 'm', 'e'})
                         .bytes(0, {0xF0, 3, 0x7E, 0x7F, 0xF7})
                         .bytes(0, {0xFF, 0x51, 3, 0x07, 0xA1, 0x20})
                         .note(0, 60, 200)
                         .end()})
        << qint64(200) << 1;
    QTest::newRow("a four-byte delta time")
        << midiFile({MidiTrack().end(0x0FFFFFFF)}) << qint64(0x0FFFFFFF) << 1;

    // A chunk of another kind between the tracks.
    auto withAlien = midiFile({MidiTrack().note(0, 60, 480).end()});
    const std::vector<std::uint8_t> alien = {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 1, 2};
    // Offset 14 is just past the header chunk: 4 bytes of name, 4 of length and 6 of data. The
    // header's count stays 1, so the inserted chunk must not be taken for a track.
    withAlien.insert(withAlien.begin() + 14, alien.begin(), alien.end());
    QTest::newRow("unknown chunk skipped") << withAlien << qint64(480) << 1;
}

void TestMidiFile::length()
{
    QFETCH(std::vector<std::uint8_t>, file);
    QFETCH(qint64, ticks);
    QFETCH(int, tracks);

    const MidiFileInfo info = parseMidiFile(file);
    QCOMPARE(info.lengthTicks, ticks);
    QCOMPARE(info.trackCount, tracks);
    QCOMPARE(info.division, 480);
}

void TestMidiFile::rejected_data()
{
    QTest::addColumn<std::vector<std::uint8_t>>("file");
    QTest::addColumn<QString>("reason");

    const QString notMidi = QStringLiteral("it is not a standard MIDI file");
    const QByteArray text = "This is a text file, not a tune.\n";
    QTest::newRow("text") << std::vector<std::uint8_t>(text.begin(), text.end()) << notMidi;
    QTest::newRow("empty file") << std::vector<std::uint8_t>() << notMidi;
    QTest::newRow("RIFF wave header")
        << std::vector<std::uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'} << notMidi;

    auto smpte = midiFile({MidiTrack().end()});
    // Bytes 12 and 13 hold the division, high byte first; a set top bit there means SMPTE time
    // instead of ticks per quarter note.
    smpte[12] = 0xE7; // -25 frames a second
    smpte[13] = 40;
    QTest::newRow("SMPTE time")
        << smpte << QStringLiteral("the MIDI file counts time in SMPTE frames, which the sequencer cannot play");

    auto longHeader = midiFile({MidiTrack().end()});
    longHeader[7] = 8;
    QTest::newRow("header of eight bytes")
        << longHeader << QStringLiteral("the MIDI file is damaged: its header is not the six bytes a standard MIDI file has");

    auto format3 = midiFile({MidiTrack().end()});
    format3[9] = 3;
    QTest::newRow("format 3") << format3 << QStringLiteral("the MIDI file is damaged: its format 3 is unknown");

    QTest::newRow("no tracks") << midiFile({}) << QStringLiteral("the MIDI file is damaged: it holds no tracks");

    auto missingTrack = midiFile({MidiTrack().end(), MidiTrack().end()});
    // Byte 11 is the low byte of the track count. Two tracks are present and three are claimed, so
    // the message names track 3.
    missingTrack[11] = 3;
    QTest::newRow("fewer tracks than the header says")
        << missingTrack << QStringLiteral("the MIDI file is damaged: it ends before track 3");

    QTest::newRow("track without its end")
        << midiFile({MidiTrack().note(0, 60, 480)})
        << QStringLiteral("the MIDI file is damaged: track 1 has no end-of-track event");
    QTest::newRow("data byte without a status")
        << midiFile({MidiTrack().bytes(0, {60, 100}).end()})
        << QStringLiteral("the MIDI file is damaged: track 1 has an event without a status byte");
    QTest::newRow("real-time byte in a file")
        << midiFile({MidiTrack().bytes(0, {0xF8}).end()})
        << QStringLiteral("the MIDI file is damaged: track 1 holds an event that does not belong in a file");
    QTest::newRow("delta time of five bytes")
        << midiFile({MidiTrack().raw({0x81, 0x81, 0x81, 0x81, 0x01, 0xFF, 0x2F, 0x00})})
        << QStringLiteral("the MIDI file is damaged: track 1 has a delta time longer than four bytes");
}

void TestMidiFile::rejected()
{
    QFETCH(std::vector<std::uint8_t>, file);
    QFETCH(QString, reason);

    try {
        parseMidiFile(file);
        // Reached only when nothing was thrown; QFAIL records the failure and leaves the function.
        QFAIL("the file was accepted");
    } catch (const MidiFileError& e) {
        QCOMPARE(QString::fromStdString(e.what()), reason);
    }
}

// A file cut anywhere, as an interrupted download leaves it, is never taken
// for a shorter tune.
void TestMidiFile::everyCutIsRejected()
{
    const auto whole = midiFile({MidiTrack().bytes(0, {0xFF, 0x03, 2, 'a', 'b'}).note(0, 60, 480).note(0, 62, 480).end(),
                                 MidiTrack().bytes(0, {0xC1, 32}).note(0, 40, 960).end()});
    // The uncut file must pass first, or the rejections below would prove nothing. Both tracks
    // last 960 ticks, so losing the second one would not show in the length.
    QCOMPARE(parseMidiFile(whole).lengthTicks, qint64(960));
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        QVERIFY_THROWS_EXCEPTION(MidiFileError, parseMidiFile(cut));
    }
}

QTEST_APPLESS_MAIN(TestMidiFile)
#include "tst_midifile.moc"
