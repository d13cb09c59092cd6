// The music as the main window runs it: the tune started while the window is
// built, the "Muzyka" check box, and a tune that cannot be opened. FluidSynth
// renders into memory here; the tests with a real sound server (and a device
// that cannot play) are in tst_music_pulse.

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

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QString kTitle = QStringLiteral("tst_music_window"); // from this program's file name
constexpr double kSilence = 1e-4;
constexpr double kAudible = 0.02;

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
    void playerThatFails_data();
    void playerThatFails();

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

    TMediaPlayer& tune() { return *m_form->MediaPlayer1; }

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


// Stand-ins for the tune's player that do not answer as the player does:
// the window takes input meanwhile, one box says what is wrong within the
// player's bounds, the stand-in is ended, and every later click is as
// without a device.
void TestMusicWindow::playerThatFails_data()
{
    QTest::addColumn<QByteArray>("script"); // the stand-in, for sh
    QTest::addColumn<QString>("problem");
    QTest::addColumn<int>("seconds"); // within which the box comes

    const QString notAnswering = QStringLiteral("odtwarzacz melodii nie odpowiada");
    const QString notUnderstood = QStringLiteral("odtwarzacz melodii odpowiedział niezrozumiale");
    QTest::newRow("reads and says nothing") << QByteArray("exec cat >/dev/null") << notAnswering << 12;
    QTest::newRow("stopped while it opens") << QByteArray("kill -STOP $$") << notAnswering << 12;
    QTest::newRow("ready, then no answer") << QByteArray("echo ready; exec cat >/dev/null") << notAnswering << 7;
    QTest::newRow("a line without end") << QByteArray("exec cat /dev/zero") << notUnderstood << 3;
    QTest::newRow("an answer no player gives") << QByteArray("echo hello; exec cat >/dev/null") << notUnderstood << 3;
    QTest::newRow("floods its standard error") << QByteArray("exec yes 'ALSA lib pcm.c: a line' >&2") << notAnswering << 12;
    QTest::newRow("ends without a word") << QByteArray("exit 3")
                                         << QStringLiteral("odtwarzacz melodii niespodziewanie zakończył pracę") << 3;
}

void TestMusicWindow::playerThatFails()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, problem);
    QFETCH(int, seconds);

    writeFile("muza.mid", steadyTune(5));
    const QString program = m_dir->filePath("stand-in");
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + script + "\n");
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    EngineOptions options = withoutAudioOutput();
    options.program = program.toStdString();
    const RenderedPlayers standIn(options);

    start();
    QVERIFY(m_startBoxes.isEmpty());
    show();
    QList<SeenBox> boxes;
    {
        // Gone before the click below, whose box its own watcher reads.
        BoxWatcher watcher;
        QElapsedTimer clock;
        clock.start();
        while (watcher.boxes.isEmpty() && clock.elapsed() < seconds * 1000)
            QTest::qWait(50);
        QTest::qWait(300); // a second box would come right after the first
        boxes = watcher.boxes;
    }
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, "Nie można odtworzyć „muza.mid”: " + problem + ".");
    QVERIFY(!m_form->MediaPlayer1->isOpen());
    const QList<ProcessStat> processes = ownProcesses();
    QVERIFY(std::none_of(processes.begin() + 1, processes.end(), std::mem_fn(&ProcessStat::running)));

    boxes = click(muzyka());
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, QStringLiteral("No MCI device open."));
}

int main(int argc, char* argv[])
{
    TApplication application(argc, argv);
    TestMusicWindow test;
    return execEachFunction(&test, argc, argv);
}

#include "tst_music_window.moc"
