// The music as the main window runs it: the tune started while the window is
// built, the "Muzyka" check box, a tune that cannot be opened, and players
// that do not answer as the player does. FluidSynth renders into memory here;
// the tests with a real sound server (and a device that cannot play) are in
// tst_music_pulse. The offscreen platform has one screen of 1024 x 768.

#include "platform/Application.h"
#include "platform/MediaPlayer.h"
#include "tests/EachFunction.h"
#include "tests/platform/BoxWatcher.h"
#include "tests/tune/MidiTrack.h"
#include "tests/tune/RenderedPlayers.h"
#include "tests/ui/Processes.h"
#include "tests/ui/ProgramWindows.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QString kTitle = QStringLiteral("tst_music_window"); // from this program's file name
constexpr double kSilence = 1e-4;
constexpr double kAudible = 0.02;

// The ways the tick of "Muzyka" changes.
enum class TickChange { Click, Space, ToggleAction };

// This process's resident memory at its peak since the last reset, in kB.
qint64 peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line; !(line = status.readLine()).isEmpty();) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

// The peak brought down to what is resident now.
bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace

class TestMusicWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tuneStartsBeforeTheWindowIsShown();
    void untickStopsTickContinues();
    void afterTheEnd();
    void tuneThatCannotBeOpened();
    void tuneFollowsTheTickHoweverItChanges_data();
    void tuneFollowsTheTickHoweverItChanges();
    void playerThatFails_data();
    void playerThatFails();
    void playerThatFailsAtTheOpen_data();
    void playerThatFailsAtTheOpen();
    void stopCrossingTheEnd();
    void playerEndsWithTheWindow();

private:
    // Builds the windows as the program entry does, noting the boxes that
    // come up meanwhile and whether any window of the program was visible.
    void start()
    {
        m_windows = std::make_unique<ProgramWindows>();
        m_form = m_windows->main();
        m_startBoxes = m_windows->startBoxes;
    }

    void show()
    {
        m_form->show();
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form));
    }

    QCheckBox* muzyka() { return m_form->findChild<QCheckBox*>(QStringLiteral("CheckBox1")); }

    // A click as a person makes it; the boxes it brings up are read and
    // dismissed with Enter.
    QList<SeenBox> click(QWidget* widget)
    {
        BoxWatcher watcher;
        clickOn(widget);
        QCoreApplication::processEvents();
        return watcher.boxes;
    }

    // The tick changed as a person or an assistive tool (through the check
    // box's accessible interface, as AT-SPI's DoAction reaches it) changes
    // it; the boxes that come meanwhile are read and dismissed.
    QList<SeenBox> changeTick(TickChange way)
    {
        BoxWatcher watcher;
        switch (way) {
        case TickChange::Click:
            clickOn(muzyka());
            break;
        case TickChange::Space:
            muzyka()->setFocus();
            pressKey(muzyka(), Qt::Key_Space);
            break;
        case TickChange::ToggleAction:
            QAccessible::queryAccessibleInterface(muzyka())->actionInterface()->doAction(
                QAccessibleActionInterface::toggleAction());
            break;
        }
        QCoreApplication::processEvents();
        return watcher.boxes;
    }

    TMediaPlayer& tune() { return *m_form->MediaPlayer1; }

    // The tune's player replaced by a stand-in: a script for sh, which first
    // notes its process and its process group in stand-in.group, and waits
    // for the open's first line ("open").
    void useStandIn(const QByteArray& script)
    {
        QFile file(m_dir->filePath("stand-in"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nread -r pid _ _ _ group _ </proc/$$/stat; echo \"$pid $group\" >\"$0.group\"\n"
                   "read -r open || exit 0\n" + script + "\n");
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        EngineOptions options = withoutAudioOutput();
        options.program = file.fileName().toStdString();
        setMediaEngineOptions(options);
    }

    // The stand-in's process group, which has to be its own: 0 if not.
    qint64 standInGroup()
    {
        const QByteArrayList ids = linesOf("stand-in.group").value(0).split(' ');
        return ids.size() == 2 && ids[0] == ids[1] ? ids[0].toLongLong() : 0;
    }

    // The stand-in ran in a process group of its own, of which nothing is
    // left running.
    void verifyGroupEnded()
    {
        const qint64 group = standInGroup();
        QVERIFY2(group > 0, linesOf("stand-in.group").value(0).constData());
        QTRY_VERIFY_WITH_TIMEOUT(runningInGroup(group).isEmpty(), 5000);
    }

    // The lines of a file the stand-in writes.
    QByteArrayList linesOf(const QString& name)
    {
        QFile file(m_dir->filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QByteArrayList();
    }

    RenderedPlayers m_rendered;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousFolder;
    std::unique_ptr<ProgramWindows> m_windows;
    std::unique_ptr<StrayBoxes> m_strays;
    TForm1* m_form = nullptr;
    QList<SeenBox> m_startBoxes;
};

void TestMusicWindow::init()
{
    m_strays = std::make_unique<StrayBoxes>();
    // The bare "muza.mid" is looked for in the working folder first; this
    // test program's own folder holds none.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    setMediaEngineOptions(withoutAudioOutput());
}

void TestMusicWindow::cleanup()
{
    const QStringList strays = std::exchange(m_strays, nullptr)->texts;
    m_form = nullptr;
    m_windows.reset();
    QDir::setCurrent(m_previousFolder);
    QVERIFY2(strays.isEmpty(), qPrintable("a box nobody expected: " + strays.join(" / ")));
}

void TestMusicWindow::tuneStartsBeforeTheWindowIsShown()
{
    writeFile("muza.mid", steadyTune(5));
    start();

    QVERIFY(m_startBoxes.isEmpty());
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_form->MediaPlayer1->isOpen());
    QVERIFY(render(tune(), 0.5).rms > kAudible);
    QVERIFY(muzyka()->isChecked());
    show();
    QVERIFY(render(tune(), 0.5).rms > kAudible);
}

void TestMusicWindow::untickStopsTickContinues()
{
    writeFile("muza.mid", steadyTune(5));
    start();
    show();
    TMediaPlayer& synth = tune();
    render(synth, 1.0);

    QVERIFY(click(muzyka()).isEmpty());
    QVERIFY(!muzyka()->isChecked());
    // Silent once the synthesiser has acted on the stop.
    render(synth, 0.1);
    QVERIFY(render(synth, 0.5).peak < kSilence);
    const std::int64_t stoppedAt = m_form->MediaPlayer1->position();
    QVERIFY(stoppedAt > 0);

    QVERIFY(click(muzyka()).isEmpty());
    QVERIFY(muzyka()->isChecked());
    QVERIFY(render(synth, 0.5).rms > kAudible);
    // Not from the beginning: on from where it stopped.
    QVERIFY(m_form->MediaPlayer1->position() > stoppedAt);
}

void TestMusicWindow::afterTheEnd()
{
    writeFile("muza.mid", steadyTune(1));
    start();
    show();
    TMediaPlayer& synth = tune();
    TMediaPlayer* player = m_form->MediaPlayer1;

    render(synth, 3.0);
    QCOMPARE(player->position(), player->length());
    QVERIFY(render(synth, 0.5).peak < kSilence);
    QVERIFY(muzyka()->isChecked());

    // Unticking changes nothing audible.
    QVERIFY(click(muzyka()).isEmpty());
    QVERIFY(!muzyka()->isChecked());
    QVERIFY(render(synth, 0.5).peak < kSilence);
    QCOMPARE(player->position(), player->length());

    // Ticking plays the whole tune again from the beginning.
    QVERIFY(click(muzyka()).isEmpty());
    QVERIFY(muzyka()->isChecked());
    QVERIFY(render(synth, 0.25).rms > kAudible);
    QVERIFY(player->position() < player->length() / 2);
}

void TestMusicWindow::tuneThatCannotBeOpened()
{
    // No muza.mid anywhere the layer looks.
    start();

    QCOMPARE(m_startBoxes.size(), 1);
    const SeenBox& box = m_startBoxes.first();
    QCOMPARE(box.text, QStringLiteral("Nie można otworzyć „muza.mid”: nie ma takiego pliku."));
    QCOMPARE(box.title, kTitle);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons.size(), 1);
    // It came before any window of the program was on the screen.
    QVERIFY(!box.otherWindowsVisible);
    QVERIFY(!m_form->MediaPlayer1->isOpen());

    show();
    QVERIFY(muzyka()->isChecked());
    QVERIFY(m_form->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText().isEmpty());

    // Every click flips the tick and reports that there is no device.
    for (const bool ticked : {false, true, false}) {
        const QList<SeenBox> boxes = click(muzyka());
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().text, QStringLiteral("No MCI device open."));
        QCOMPARE(boxes.first().icon, QMessageBox::Critical);
        QCOMPARE(muzyka()->isChecked(), ticked);
    }

    // The rest of the program works as ever.
    const QList<SeenBox> boxes = click(m_form->findChild<QPushButton*>(QStringLiteral("Button1")));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, QStringLiteral("Musisz wybrać wszystkie paski"));
}

void TestMusicWindow::tuneFollowsTheTickHoweverItChanges_data()
{
    QTest::addColumn<TickChange>("way");
    QTest::addColumn<bool>("playable");
    for (const bool playable : {true, false}) {
        const char* tune = playable ? "a tune" : "no tune";
        QTest::addRow("%s, a click", tune) << TickChange::Click << playable;
        QTest::addRow("%s, Space", tune) << TickChange::Space << playable;
        QTest::addRow("%s, an assistive tool's Toggle action", tune) << TickChange::ToggleAction << playable;
    }
}

void TestMusicWindow::tuneFollowsTheTickHoweverItChanges()
{
    QFETCH(TickChange, way);
    QFETCH(bool, playable);

    if (playable)
        writeFile("muza.mid", steadyTune(5));
    start();
    QCOMPARE(m_startBoxes.size(), playable ? 0 : 1);
    show();
    if (!playable) {
        // The handler runs once for each change: one box each time.
        for (const bool ticked : {false, true}) {
            const QList<SeenBox> boxes = changeTick(way);
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes.first().text, QStringLiteral("No MCI device open."));
            QCOMPARE(muzyka()->isChecked(), ticked);
        }
        return;
    }
    TMediaPlayer& synth = tune();
    render(synth, 0.5);
    QVERIFY(changeTick(way).isEmpty());
    QVERIFY(!muzyka()->isChecked());
    render(synth, 0.1);
    QVERIFY(render(synth, 0.5).peak < kSilence);
    QVERIFY(changeTick(way).isEmpty());
    QVERIFY(muzyka()->isChecked());
    QVERIFY(render(synth, 0.5).rms > kAudible);
}

// Stand-ins for the tune's player that do not answer as the player does,
// once they have said, as the player does first, that their output opened:
// the window takes input meanwhile, one box says what is wrong within the
// player's bounds, as a person can read it and on the screen with its
// button, the window keeps no more of what the stand-in wrote than a few MB,
// nothing of the stand-in's process group is left, and every later click is
// as without a device. Those just inside a bound are kept.
void TestMusicWindow::playerThatFails_data()
{
    QTest::addColumn<QByteArray>("script"); // the stand-in, for sh
    QTest::addColumn<QString>("problem");   // empty: kept; ending in "…": the text is cut there
    QTest::addColumn<int>("seconds");       // within which the box comes (or none, for one kept)

    const QString notAnswering = QStringLiteral("odtwarzacz melodii nie odpowiada");
    const QString notUnderstood = QStringLiteral("odtwarzacz melodii odpowiedział niezrozumiale");
    const QString endedUnexpectedly = QStringLiteral("odtwarzacz melodii niespodziewanie zakończył pracę");
    const QByteArray answers = "while read -r command; do echo 'done 0 1'; done";
    const QByteArray loader = "echo 'tarvik-tune: error while loading shared libraries: libfluidsynth.so.3: "
                              "cannot open shared object file: No such file or directory' >&2; exit 127";

    QTest::newRow("reads and says nothing") << QByteArray("exec cat >/dev/null") << notAnswering << 12;
    QTest::newRow("stopped while it opens") << QByteArray("kill -STOP $$") << notAnswering << 12;
    QTest::newRow("ready after 9 s is kept") << "sleep 9; echo ready; " + answers << QString() << 12;
    QTest::newRow("ready after 11 s") << QByteArray("sleep 11; echo ready; exec cat >/dev/null") << notAnswering << 12;
    QTest::newRow("ready, then no answer") << QByteArray("echo ready; exec cat >/dev/null") << notAnswering << 7;
    QTest::newRow("an answer after 4 s is kept")
        << QByteArray("echo ready; while read -r command; do sleep 4; echo 'done 0 1'; done") << QString() << 7;
    QTest::newRow("an answer after 6 s")
        << QByteArray("echo ready; read -r command; sleep 6; echo 'done 0 1'; exec cat >/dev/null") << notAnswering << 7;
    QTest::newRow("a line without end") << QByteArray("exec cat /dev/zero") << notUnderstood << 3;
    QTest::newRow("an answer no player gives") << QByteArray("echo hello; exec cat >/dev/null") << notUnderstood << 3;
    QTest::newRow("floods answers") << QByteArray("echo ready; exec yes 'done 0 1'") << notUnderstood << 3;
    QTest::newRow("floods ends") << QByteArray("echo ready; exec yes 'end 5'") << notUnderstood << 3;
    // Each of 16 KB, and a wait for an output where none is tried.
    QTest::newRow("floods waits") << QByteArray("exec yes \"wait $(printf %16000s | tr ' ' w)\"") << notUnderstood << 3;
    QTest::newRow("floods its standard error")
        << QByteArray("while :; do echo 'ALSA lib pcm.c: a line'; done >&2") << notAnswering << 12;
    QTest::newRow("ends without a word") << QByteArray("exit 3") << endedUnexpectedly << 3;
    QTest::newRow("ends, its child holding its pipes") << QByteArray("sleep 600 & exit 3") << endedUnexpectedly << 3;
    QTest::newRow("the dynamic loader's line")
        << loader << QStringLiteral("nie można załadować biblioteki FluidSynth: libfluidsynth.so.3: cannot open shared "
                                    "object file: No such file or directory") << 3;
    QTest::newRow("the dynamic loader's line after 4 KiB of others")
        << "head -c 4096 /dev/zero | tr '\\0' x >&2; " + loader << endedUnexpectedly << 3;
    QTest::newRow("a problem with control characters")
        << QByteArray(R"(printf 'problem tab\tbell\007 escape\033[31m c1\302\205 end\n'; exit 1)")
        << QStringLiteral("tabbell escape[31m c1 end") << 3;
    QTest::newRow("a problem with bidirectional controls")
        << QByteArray(R"(printf 'problem abc\342\200\256exe.txt \342\201\247isolated\342\201\251 \342\200\253embedded\342\200\254\n'; exit 1)")
        << QStringLiteral("abcexe.txt isolated embedded") << 3;
    QTest::newRow("a problem that is not UTF-8")
        << QByteArray(R"(printf 'problem bank \377 p\303\263\305\202\n'; exit 1)") << QStringLiteral("bank \uFFFD pół") << 3;
    QTest::newRow("a problem of 14 KB of words")
        << QByteArray("printf 'problem '; yes słowo | head -n 2000 | tr '\\n' ' '; echo; exit 1")
        << QStringLiteral("słowo słowo słowo…") << 3;
    QTest::newRow("a problem of 15 KB of wide words")
        << QByteArray("printf 'problem '; yes WWWWWWW | head -n 1900 | tr '\\n' ' '; echo; exit 1")
        << QStringLiteral("WWWWWWW WWWWWWW…") << 3;
    QTest::newRow("a problem of one word of 16 KB")
        << QByteArray("printf 'problem '; head -c 16000 /dev/zero | tr '\\0' W; echo; exit 1")
        << QStringLiteral("WWWWWWWWWWWWWWWW…") << 3;
}

void TestMusicWindow::playerThatFails()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, problem);
    QFETCH(int, seconds);

    writeFile("muza.mid", steadyTune(5));
    useStandIn("echo output\n" + script);
    start();
    QVERIFY(m_startBoxes.isEmpty());
    show();
    QVERIFY(resetPeakMemory());
    const qint64 memoryBefore = peakMemory();
    QList<SeenBox> boxes;
    QRect button;
    {
        // Gone before the click below, whose box its own watcher reads.
        BoxWatcher watcher(Dismiss::Enter, [&button](QMessageBox* box) {
            const QWidget* ok = box->buttons().value(0);
            button = ok ? QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size()) : QRect();
        });
        QElapsedTimer clock;
        clock.start();
        while (watcher.boxes.isEmpty() && clock.elapsed() < seconds * 1000)
            QTest::qWait(50);
        QTest::qWait(300); // a second box would come right after the first
        boxes = watcher.boxes;
    }
    const qint64 grown = peakMemory() - memoryBefore;
    QVERIFY2(grown < 8 * 1024, qPrintable(QStringLiteral("the window grew by %1 kB").arg(grown)));
    if (problem.isEmpty()) {
        QCOMPARE(boxes.size(), 0);
        QVERIFY(m_form->MediaPlayer1->isOpen());
        return;
    }
    QCOMPARE(boxes.size(), 1);
    const QString expected = "Nie można odtworzyć „muza.mid”: " + problem + ".";
    if (problem.endsWith(u'…'))
        QVERIFY2(boxes.first().text.startsWith(expected.chopped(2)) && boxes.first().text.endsWith(u"….")
                     && boxes.first().text.size() < 2000,
                 qPrintable(boxes.first().text));
    else
        QCOMPARE(boxes.first().text, expected);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QVERIFY2(screen.contains(boxes.first().frame) && screen.contains(button),
             qPrintable(QStringLiteral("box %1,%2 %3 x %4, its button at %5,%6")
                            .arg(boxes.first().frame.x()).arg(boxes.first().frame.y())
                            .arg(boxes.first().frame.width()).arg(boxes.first().frame.height())
                            .arg(button.x()).arg(button.y())));
    QVERIFY(!m_form->MediaPlayer1->isOpen());
    verifyGroupEnded();

    boxes = click(muzyka());
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, QStringLiteral("No MCI device open."));
}

// The open waits for the player to say whether its output opened, half a
// second at most: what a stand-in tells by then is told before the window,
// as a failed open (a player that cannot start, or finds no output);
// what comes later, after it.
void TestMusicWindow::playerThatFailsAtTheOpen_data()
{
    QTest::addColumn<QByteArray>("script"); // the stand-in, for sh
    QTest::addColumn<QString>("problem");   // as the box ends; empty: kept
    QTest::addColumn<bool>("beforeTheWindow");

    const QByteArray answers = "; while read -r command; do echo 'done 0 1'; done";
    const QString noOutput = QStringLiteral("nie można otworzyć wyjścia dźwięku (próbowano PulseAudio i ALSA)");
    QTest::newRow("no audio output")
        << "echo 'problem " + noOutput.toUtf8() + "'; exit 1" << noOutput << true;
    QTest::newRow("ends without a word") << QByteArray("exit 3")
                                         << QStringLiteral("odtwarzacz melodii niespodziewanie zakończył pracę.") << true;
    QTest::newRow("the dynamic loader's line")
        << QByteArray("echo 'tarvik-tune: error while loading shared libraries: libfluidsynth.so.3: cannot open "
                      "shared object file: No such file or directory' >&2; exit 127")
        << QStringLiteral("nie można załadować biblioteki FluidSynth: libfluidsynth.so.3: cannot open shared object "
                          "file: No such file or directory.") << true;
    QTest::newRow("its output told within the wait is kept")
        << "sleep 0.2; echo output; echo ready" + answers << QString() << false;
    QTest::newRow("what follows its output is told after the window")
        << QByteArray("echo output; echo 'problem bank'; exit 1") << QStringLiteral("bank.") << false;
    QTest::newRow("no output told after the wait")
        << "sleep 1.5; echo 'problem " + noOutput.toUtf8() + "'; exit 1" << noOutput << false;
}

void TestMusicWindow::playerThatFailsAtTheOpen()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, problem);
    QFETCH(bool, beforeTheWindow);

    writeFile("muza.mid", steadyTune(5));
    useStandIn(script);
    start();
    QList<SeenBox> boxes = m_startBoxes;
    QCOMPARE(boxes.size(), beforeTheWindow ? 1 : 0);
    show();
    if (!beforeTheWindow) {
        BoxWatcher watcher;
        QElapsedTimer clock;
        clock.start();
        while (watcher.boxes.isEmpty() && clock.elapsed() < 4000)
            QTest::qWait(50);
        QTest::qWait(300); // a second box would come right after the first
        boxes = watcher.boxes;
    }
    if (problem.isEmpty()) {
        QCOMPARE(boxes.size(), 0);
        QVERIFY(m_form->MediaPlayer1->isOpen());
        return;
    }
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, "Nie można odtworzyć „muza.mid”: " + problem);
    QCOMPARE(boxes.first().otherWindowsVisible, !beforeTheWindow);
    QVERIFY(!m_form->MediaPlayer1->isOpen());
    verifyGroupEnded();
}

// A stop that reaches the player after its tick has passed the end, before
// it has told the end: the window stands where the player says, at the end,
// and the next play starts from the beginning.
void TestMusicWindow::stopCrossingTheEnd()
{
    writeFile("muza.mid", steadyTune(1));
    useStandIn("echo ready\n"
               "while read -r command; do\n"
               "  echo \"$command\" >>commands\n"
               "  case $command in\n"
               "  stop) echo 'done 1000 0' ;;\n"
               "  rewind) echo 'done 0 0' ;;\n"
               "  *) echo 'done 0 1' ;;\n"
               "  esac\n"
               "done");
    start();
    show();
    TMediaPlayer* player = m_form->MediaPlayer1;
    QTRY_COMPARE_WITH_TIMEOUT(linesOf("commands"), QByteArrayList({"play", ""}), 10000);

    QVERIFY(click(muzyka()).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(linesOf("commands").size(), 3, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(player->position(), player->length(), 5000);
    QVERIFY(click(muzyka()).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(linesOf("commands"), QByteArrayList({"play", "stop", "rewind", "play", ""}), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(player->position() == 0 && player->isOpen(), 5000);
}

// The player's input is closed as the window goes, and it ends by itself,
// neither killed nor waited for (this one takes a second over its end, and
// the window's end does not wait that second); what it started goes once it
// has.
void TestMusicWindow::playerEndsWithTheWindow()
{
    writeFile("muza.mid", steadyTune(5));
    useStandIn("sleep 600 &\n"
               "echo $! >child\n"
               "echo ready\n"
               "while read -r command; do echo 'done 0 1'; done\n"
               "sleep 1; echo 'its input closed' >ended");
    start();
    show();
    QTRY_VERIFY_WITH_TIMEOUT(linesOf("child").size() == 2, 10000);
    QVERIFY(runningInGroup(standInGroup()).contains(linesOf("child").first().toLongLong()));

    m_form = nullptr;
    m_windows.reset();
    QVERIFY2(linesOf("ended").isEmpty(), "the window waited for its player to end");
    QTRY_COMPARE_WITH_TIMEOUT(linesOf("ended").value(0), QByteArray("its input closed"), 5000);
    verifyGroupEnded();
}

int main(int argc, char* argv[])
{
    // One screen of 1024 x 768, which every box has to fit.
    QTemporaryDir folder;
    QFile screens(folder.filePath(QStringLiteral("screens.json")));
    if (!folder.isValid() || !screens.open(QIODevice::WriteOnly)
        || screens.write(R"({"screens": [{"name": "1024x768", "x": 0, "y": 0, "width": 1024, "height": 768,
                                         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
        qFatal("cannot write the screens' file");
    screens.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    TApplication application(argc, argv);
    TestMusicWindow test;
    return execEachFunction(&test, argc, argv);
}

#include "tst_music_window.moc"
