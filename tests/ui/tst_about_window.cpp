// The About window and the help command as the main window runs them.

#include "platform/Application.h"
#include "platform/OpenDocument.h"
#include "tests/EachFunction.h"
#include "tests/platform/DesktopRecorder.h"
#include "tests/tune/MidiTrack.h"
#include "tests/tune/RenderedPlayers.h"
#include "tests/ui/ProgramWindows.h"
#include "ui/HelpWindow.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

// Opens a menu of the main window by its access letter and chooses an item
// by its own.
void chooseFromMenu(Qt::Key menuLetter, Qt::Key itemLetter)
{
    pressKey(Form1, menuLetter, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget());
    pressKey(QApplication::activePopupWidget(), itemLetter);
}

} // namespace

class TestAboutWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void aboutIsModal();
    void aboutOpensAgainWhereLeft();
    void aboutMadeAtFirstUseGoesFirst();
    void helpAsksForTheWorkingDirectorysFile_data();
    void helpAsksForTheWorkingDirectorysFile();
    void helpWithoutFileShowsItsOwn_data();
    void helpWithoutFileShowsItsOwn();
    void helpShowsTheBusyCursorUntilAnswered_data();
    void helpShowsTheBusyCursorUntilAnswered();

private:
    // Runs whileOpen inside the About window's message loop once it is up,
    // then closes it as its frame's close button does. Any other modal window
    // that comes up meanwhile is noted and dismissed, so a fault cannot hang
    // the test.
    void whileAboutIsOpen(const std::function<void()>& whileOpen);

    // The tune plays into memory, from a working folder of its own.
    std::unique_ptr<RenderedPlayers> m_rendered;
    std::unique_ptr<QTemporaryDir> m_startFolder;

    std::unique_ptr<ProgramWindows> m_windows;
    DesktopRecorder m_desktop;
    QString m_startDirectory;
    QStringList m_strayBoxes;
    QTimer m_strayBoxWatch;
    bool m_aboutRan = false;
    QPointer<QTimer> m_aboutPoll;
};

void TestAboutWindow::init()
{
    m_startDirectory = QDir::currentPath();
    m_strayBoxes.clear();
    m_desktop.requests.clear();
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_desktop, "open");

    m_strayBoxWatch.setInterval(50);
    QObject::connect(&m_strayBoxWatch, &QTimer::timeout, this, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == Form2)
            return;
        const auto* box = qobject_cast<QMessageBox*>(modal);
        m_strayBoxes.append(box ? box->text() : modal->objectName());
        modal->close();
    });
    m_strayBoxWatch.start();

    m_rendered = std::make_unique<RenderedPlayers>();
    m_startFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_startFolder->isValid());
    QVERIFY(QDir::setCurrent(m_startFolder->path()));
    writeFile(QStringLiteral("muza.mid"), steadyTune(30));

    m_windows = std::make_unique<ProgramWindows>();
    // The tune opened: the start-up had nothing to say.
    QVERIFY(m_windows->startBoxes.isEmpty());
    QCOMPARE(m_strayBoxes, QStringList());

    Form1->show();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QVERIFY(!Form2->isVisible());
}

void TestAboutWindow::cleanup()
{
    delete m_aboutPoll;
    m_windows.reset();
    m_strayBoxWatch.stop();
    QObject::disconnect(&m_strayBoxWatch, nullptr, this, nullptr);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDir::setCurrent(m_startDirectory);
    m_startFolder.reset();
    m_rendered.reset();
}

void TestAboutWindow::whileAboutIsOpen(const std::function<void()>& whileOpen)
{
    m_aboutRan = false;
    // Polled rather than queued once: the window comes up somewhere inside
    // the key or menu choice that opens it.
    delete m_aboutPoll;
    auto* poll = new QTimer(this);
    m_aboutPoll = poll;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, this, [this, poll, whileOpen, tries = 0]() mutable {
        if (!Form2 || !Form2->isVisible() || QApplication::activeWindow() != Form2) {
            if (++tries > 500)   // never came up
                poll->deleteLater();
            return;
        }
        poll->stop();
        poll->deleteLater();
        m_aboutRan = true;
        whileOpen();
        Form2->close();
    });
    poll->start();
}

void TestAboutWindow::aboutIsModal()
{
    // A second modal show of the window that is up would be refused with
    // this warning: Ctrl+A must not even get that far.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Recursive call")));

    auto* combo = Form1->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    auto* ok = Form1->findChild<QPushButton*>(QStringLiteral("Button1"));
    QVERIFY(combo && ok);
    const QString textBefore = combo->currentText();
    QWidget* focusedBefore = QApplication::focusWidget();
    QVERIFY(focusedBefore);
    QCOMPARE(focusedBefore->window(), Form1);
    TMediaPlayer& tune = *Form1->MediaPlayer1;
    QVERIFY(render(tune, 0.3).rms > 0.02);

    bool modal = false;
    bool stillOpen = false;
    bool mainStillShown = false;
    QString textWhileOpen;
    double heardWhileOpen = 0;
    whileAboutIsOpen([&] {
        modal = QApplication::activeModalWidget() == Form2 && Form2->isModal();
        heardWhileOpen = render(tune, 0.3).rms;

        // The main window's shortcuts, pressed in the About window and sent to
        // the main window itself.
        for (QWidget* target : {static_cast<QWidget*>(Form2), static_cast<QWidget*>(Form1)}) {
            pressKey(target, Qt::Key_A, Qt::ControlModifier);
            pressKey(target, Qt::Key_H, Qt::ControlModifier);
            pressKey(target, Qt::Key_Z, Qt::ControlModifier);
        }
        // Nor do its controls take input.
        clickOn(ok);
        pressKey(Form1, Qt::Key_C);
        pressKey(Form1, Qt::Key_Z);
        // Esc and Enter leave the About window open.
        pressKey(Form2, Qt::Key_Escape);
        pressKey(Form2, Qt::Key_Return);
        pressKey(Form2, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::qWait(100);

        stillOpen = Form2->isVisible() && QApplication::activeModalWidget() == Form2;
        mainStillShown = Form1->isVisible();
        textWhileOpen = combo->currentText();
    });
    pressKey(Form1, Qt::Key_A, Qt::ControlModifier);

    QVERIFY(m_aboutRan);
    QVERIFY(modal);
    QVERIFY(stillOpen);
    QVERIFY(mainStillShown);
    QCOMPARE(textWhileOpen, textBefore);
    QCOMPARE(m_desktop.requests.size(), 0);
    // The tune went on all the while.
    QVERIFY2(heardWhileOpen > 0.02, qPrintable(QString::number(heardWhileOpen)));
    QVERIFY(render(tune, 0.3).rms > 0.02);
    QCOMPARE(m_strayBoxes, QStringList());

    // Closed, the About window is hidden and the main window has the input back.
    QVERIFY(!Form2->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), Form1);
    QCOMPARE(QApplication::focusWidget(), focusedBefore);
    QVERIFY(!QApplication::activeModalWidget());
    writeFile(QStringLiteral("help.hlp"), {});
    pressKey(Form1, Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(m_desktop.requests.size(), 1);
    whileAboutIsOpen([] {});
    pressKey(Form1, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(m_aboutRan);
}

void TestAboutWindow::aboutOpensAgainWhereLeft()
{
    QPoint firstShownAt;
    const QPoint movedTo(333, 222);
    whileAboutIsOpen([&] {
        firstShownAt = Form2->pos();
        Form2->move(movedTo);
        QCoreApplication::processEvents();
    });
    pressKey(Form1, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(m_aboutRan);
    QCOMPARE(firstShownAt, QPoint(247, 125));

    // Opened again from the menu this time.
    QPoint secondShownAt;
    whileAboutIsOpen([&] { secondShownAt = Form2->pos(); });
    chooseFromMenu(Qt::Key_O, Qt::Key_A);
    QVERIFY(m_aboutRan);
    QCOMPARE(secondShownAt, movedTo);
    QCOMPARE(Form2->size(), QSize(416, 204));
}

void TestAboutWindow::aboutMadeAtFirstUseGoesFirst()
{
    // As the program entry builds them: the main window alone.
    m_windows.reset();
    QVERIFY(!Form2);
    auto main = std::make_unique<TForm1>();
    TForm1* const mainWindow = main.get();
    Form1 = mainWindow;
    const auto forget = qScopeGuard([] { Form1 = nullptr; });
    mainWindow->show();
    QVERIFY(QTest::qWaitForWindowActive(mainWindow));
    QVERIFY(!Form2);
    QVERIFY(mainWindow->findChildren<TForm2*>().isEmpty());

    // Made at the first About, where it is laid out, whole for a screen reader.
    const QPoint movedTo(333, 222);
    QPoint firstShownAt;
    QString description;
    whileAboutIsOpen([&] {
        firstShownAt = Form2->pos();
        description = Form2->accessibleDescription();
        Form2->move(movedTo);
        QCoreApplication::processEvents();
    });
    pressKey(mainWindow, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(m_aboutRan);
    QCOMPARE(firstShownAt, QPoint(247, 125));
    QVERIFY2(description.startsWith(QStringLiteral("Program TARVIK v1.0 by ")), qPrintable(description));
    QVERIFY(description.contains(QStringLiteral("E-mail:")));
    TForm2* const made = Form2;
    QVERIFY(made && !made->isVisible());

    // Kept from then on: the same window, where it was left.
    QPoint secondShownAt;
    whileAboutIsOpen([&] { secondShownAt = Form2->pos(); });
    pressKey(mainWindow, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(m_aboutRan);
    QCOMPARE(Form2, made);
    QCOMPARE(secondShownAt, movedTo);

    // At the end it goes first, while the main window still has its controls.
    bool mainWindowWhole = false;
    QObject::connect(made, &QObject::destroyed, this, [&mainWindowWhole, mainWindow] {
        mainWindowWhole = mainWindow->findChild<QPlainTextEdit*>(QStringLiteral("Memo1")) != nullptr;
    });
    main.reset();
    QVERIFY(mainWindowWhole);
    QVERIFY(!Form2);
}

void TestAboutWindow::helpAsksForTheWorkingDirectorysFile_data()
{
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<bool>("ownFolder");   // else started from another folder

    QTest::newRow("Ctrl+H in the program's folder") << false << true;
    QTest::newRow("Ctrl+H in another folder") << false << false;
    QTest::newRow("menu in another folder") << true << false;
}

void TestAboutWindow::helpAsksForTheWorkingDirectorysFile()
{
    QFETCH(bool, fromMenu);
    QFETCH(bool, ownFolder);

    QTemporaryDir otherFolder;
    QVERIFY(otherFolder.isValid());
    const QString folder = ownFolder ? QCoreApplication::applicationDirPath() : otherFolder.path();
    QVERIFY(QDir::setCurrent(folder));
    QFile help(QStringLiteral("help.hlp"));
    QVERIFY(help.open(QIODevice::WriteOnly));
    help.close();
    const auto removeHelp = qScopeGuard([&help] { help.remove(); });

    // Chosen twice, it asks twice.
    for (int choice = 1; choice <= 2; ++choice) {
        if (fromMenu)
            chooseFromMenu(Qt::Key_O, Qt::Key_H);
        else
            pressKey(Form1, Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(m_desktop.requests.size(), choice);
    }
    for (const QUrl& url : m_desktop.requests) {
        QVERIFY(url.isLocalFile());
        QCOMPARE(url.toLocalFile(), QDir(folder).absoluteFilePath(QStringLiteral("help.hlp")));
    }
    QCOMPARE(m_strayBoxes, QStringList());
    QCOMPARE(QApplication::activeWindow(), Form1);
    const auto* helpWindow = Form1->findChild<HelpWindow*>();
    QVERIFY(!helpWindow || !helpWindow->isVisible());
}

void TestAboutWindow::helpWithoutFileShowsItsOwn_data()
{
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<bool>("folderDeleted");

    QTest::newRow("Ctrl+H, no help file") << false << false;
    QTest::newRow("menu, no help file") << true << false;
    QTest::newRow("Ctrl+H, working folder deleted") << false << true;
}

void TestAboutWindow::helpWithoutFileShowsItsOwn()
{
    QFETCH(bool, fromMenu);
    QFETCH(bool, folderDeleted);

    // No desktop to ask either: the program needs none for its own help.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const QString folder = QDir(parent.path()).filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir::setCurrent(folder));
    if (folderDeleted)
        QVERIFY(QDir().rmdir(folder));

    const auto chooseHelp = [fromMenu] {
        if (fromMenu)
            chooseFromMenu(Qt::Key_O, Qt::Key_H);
        else
            pressKey(Form1, Qt::Key_H, Qt::ControlModifier);
    };
    chooseHelp();
    auto* help = Form1->findChild<HelpWindow*>();
    QVERIFY(help);
    auto* text = help->findChild<QTextEdit*>(QStringLiteral("HelpText"));
    QVERIFY(text);
    QTRY_VERIFY(help->isVisible());
    QCOMPARE(help->windowTitle(), QStringLiteral("Tarvik — pomoc"));
    QVERIFY(!help->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(text->isReadOnly());
    QVERIFY(text->toPlainText().contains(QStringLiteral("Znaczenie kolorów")));
    QTRY_COMPARE(QApplication::activeWindow(), help);
    QCOMPARE(QApplication::focusWidget(), text);

    // Not modal: the main window takes input meanwhile.
    QVERIFY(Form1->isEnabled());
    auto* combo = Form1->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    Form1->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), Form1);
    combo->setFocus();
    typeText(Form1, QStringLiteral("cz"));
    QCOMPARE(combo->currentIndex(), 0);

    // Resizable.
    help->resize(300, 200);
    QTRY_COMPARE(help->size(), QSize(300, 200));

    // A second Help brings the same window to the front.
    chooseHelp();
    QTRY_COMPARE(QApplication::activeWindow(), help);
    QCOMPARE(Form1->findChild<HelpWindow*>(), help);
    QCOMPARE(Form1->findChildren<HelpWindow*>().size(), 1);

    // Esc closes it; the main window goes on.
    pressKey(help, Qt::Key_Escape);
    QTRY_VERIFY(!help->isVisible());
    QCOMPARE(m_strayBoxes, QStringList());
    QVERIFY(m_desktop.requests.isEmpty());
    QTRY_COMPARE(QApplication::activeWindow(), Form1);
    whileAboutIsOpen([] {});
    pressKey(Form1, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(m_aboutRan);
}

void TestAboutWindow::helpShowsTheBusyCursorUntilAnswered_data()
{
    QTest::addColumn<QString>("launcher");   // empty: no help file to hand over
    QTest::addColumn<bool>("ownHelp");

    QTest::newRow("no help file") << QString() << true;
    QTest::newRow("nothing to open it with, after a while") << QStringLiteral("sleep 0.5; exit 3") << true;
    QTest::newRow("opened by the desktop, after a while") << QStringLiteral("sleep 0.5; exit 0") << false;
}

void TestAboutWindow::helpShowsTheBusyCursorUntilAnswered()
{
    QFETCH(QString, launcher);
    QFETCH(bool, ownHelp);

    // The desktop's launcher on the PATH, heard as the program hears it.
    QTemporaryDir launcherFolder;
    QVERIFY(launcherFolder.isValid());
    const QByteArray path = qgetenv("PATH");
    const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });
    if (!launcher.isEmpty()) {
        QFile script(QDir(launcherFolder.path()).filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + launcher.toUtf8() + '\n');
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("PATH", launcherFolder.path().toUtf8() + ':' + path);
        writeFile(QStringLiteral("help.hlp"), {});
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    keepDesktopLauncherQuiet();

    const auto busy = [] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor && cursor->shape() == Qt::BusyCursor;
    };
    // What the cursor is as the help window shows.
    struct ShowWatch : QObject {
        std::function<bool()> busy;
        int shown = 0;
        bool busyWhenShown = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<HelpWindow*>(watched)) {
                ++shown;
                busyWhenShown = busy();
            }
            return false;
        }
    } watch;
    watch.busy = busy;
    qApp->installEventFilter(&watch);

    pressKey(Form1, Qt::Key_H, Qt::ControlModifier);
    if (!launcher.isEmpty()) {
        QVERIFY2(busy(), "right after Ctrl+H");
        QTest::qWait(200);
        QVERIFY2(busy(), "while the launcher runs");
    }
    QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::overrideCursor(), 3000);
    QCOMPARE(watch.shown, ownHelp ? 1 : 0);
    QCOMPARE(watch.busyWhenShown, ownHelp);
    const auto* help = Form1->findChild<HelpWindow*>();
    QCOMPARE(help && help->isVisible(), ownHelp);
    QCOMPARE(m_strayBoxes, QStringList());
}

int main(int argc, char* argv[])
{
    // The program's own application object, as the program entry makes it.
    TApplication application(argc, argv);
    TestAboutWindow test;
    return execEachFunction(&test, argc, argv);
}

#include "tst_about_window.moc"
