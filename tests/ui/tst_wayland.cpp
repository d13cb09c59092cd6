// The program as a native Wayland client, run by wayland.sh inside a Weston
// that it starts on a display of its own: the main window shows, comes back
// from being maximised, and its shortcuts, its menu, the About window and
// the boxes work, each box over the main window once that is up; the
// compositor answers the display check. Qt prints no warning on the way.

#include "platform/Display.h"
#include "tests/platform/BoxWatcher.h"
#include "tests/platform/DesktopRecorder.h"
#include "tests/platform/TestApplication.h"
#include "tests/ui/ProgramWindows.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QAction>
#include <QDesktopServices>
#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

class TestWayland : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mainWindowShows();
    void maximisedComesBack();
    void shortcuts_data();
    void shortcuts();
    void aboutWindow();
    void boxesOverTheMainWindow();
    void compositorAnswersTheDisplayCheck();

private:
    // Runs inside the About window's message loop once the compositor shows
    // it, then closes it as its frame's close button does. Polled: the
    // window comes up somewhere inside the key's handling.
    void whileAboutIsShown(const std::function<void()>& whileShown);

    std::unique_ptr<ProgramWindows> m_windows;
    TForm1* m_form1 = nullptr;
    DesktopRecorder m_desktop;
    bool m_aboutSeen = false;
    QList<SeenBox> m_startBoxes;
    // The working folder, with a help file for Help to hand to the desktop.
    QTemporaryDir m_folder;
};

void TestWayland::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
    QVERIFY(m_folder.isValid());
    QVERIFY(QDir::setCurrent(m_folder.path()));
    QFile help(QStringLiteral("help.hlp"));
    QVERIFY(help.open(QIODevice::WriteOnly));
}

void TestWayland::init()
{
    // What a failed case left behind goes first.
    cleanup();
    // A native client has nothing to warn about.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    m_desktop.requests.clear();
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_desktop, "open");

    // Whatever start-up reports (a tune that cannot be played here) is noted
    // and dismissed.
    m_windows = std::make_unique<ProgramWindows>();
    m_form1 = m_windows->main();
    m_startBoxes = m_windows->startBoxes;
    m_form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form1));
    // Wayland lets no client activate itself: the compositor activates the
    // new window, and says so.
    QTRY_COMPARE(QApplication::activeWindow(), m_form1);
}

void TestWayland::cleanup()
{
    m_form1 = nullptr;
    m_windows.reset();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TestWayland::whileAboutIsShown(const std::function<void()>& whileShown)
{
    m_aboutSeen = false;
    auto* poll = new QTimer(this);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, this, [this, poll, whileShown, tries = 0]() mutable {
        if (!Form2->isVisible() || !Form2->windowHandle() || !Form2->windowHandle()->isExposed()) {
            if (++tries > 1000)
                poll->deleteLater();
            return;
        }
        poll->deleteLater();
        m_aboutSeen = true;
        whileShown();
        Form2->windowHandle()->close();
    });
    poll->start();
}

void TestWayland::mainWindowShows()
{
    QCOMPARE(m_form1->windowTitle(), QStringLiteral("Tarvik v1.0"));
    QCOMPARE(m_form1->windowState(), Qt::WindowNoState);
    QVERIFY(!(m_form1->windowFlags() & Qt::WindowMaximizeButtonHint));
    // The window's size as laid out: the area below the menu bar is 588 x 230.
    QCOMPARE(m_form1->findChild<QScrollArea*>(QStringLiteral("ClientArea"))->viewport()->size(), QSize(588, 230));
    QCOMPARE(m_form1->windowHandle()->size(), m_form1->size());
    QTRY_COMPARE(QApplication::focusWidget(), m_form1->findChild<QWidget*>(QStringLiteral("ComboBox1")));
}

void TestWayland::maximisedComesBack()
{
    const QSize normal = m_form1->size();
    QList<Qt::WindowState> states;
    QObject::connect(m_form1->windowHandle(), &QWindow::windowStateChanged, this,
                     [&states](Qt::WindowState state) { states.append(state); });
    // Asked of the compositor as its window menu or a double click on the
    // title would: it maximises the window, which puts itself back.
    m_form1->windowHandle()->setWindowStates(Qt::WindowMaximized);
    QTRY_VERIFY(states.contains(Qt::WindowMaximized));
    QTRY_COMPARE(states.last(), Qt::WindowNoState);
    QTRY_COMPARE(m_form1->size(), normal);
    QVERIFY(m_form1->isVisible());
    // Some time later it is still so: nothing maximises it again.
    QTest::qWait(200);
    QCOMPARE(m_form1->windowState() & Qt::WindowMaximized, Qt::WindowStates());
    QCOMPARE(m_form1->size(), normal);
}

void TestWayland::shortcuts_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("actionName");
    QTest::newRow("Ctrl+H asks the desktop for the help file") << Qt::Key_H << "Help1";
    QTest::newRow("Ctrl+A shows the About window") << Qt::Key_A << "About1";
    QTest::newRow("Ctrl+Z closes the program") << Qt::Key_Z << "Zamknij1";
}

void TestWayland::shortcuts()
{
    QFETCH(Qt::Key, key);
    QFETCH(QString, actionName);

    if (actionName == QLatin1String("About1"))
        whileAboutIsShown([] {});
    QTest::keyClick(m_form1->windowHandle(), key, Qt::ControlModifier);

    QCOMPARE(m_desktop.requests.size(), actionName == QLatin1String("Help1") ? 1 : 0);
    QCOMPARE(m_aboutSeen, actionName == QLatin1String("About1"));
    if (actionName == QLatin1String("Zamknij1"))
        QTRY_VERIFY(!m_form1->isVisible());
    else
        QVERIFY(m_form1->isVisible());
    m_aboutSeen = false;
}

void TestWayland::aboutWindow()
{
    QSize size;
    QWindow* parent = nullptr;
    bool modal = false;
    int helpWhileShown = -1;
    whileAboutIsShown([&] {
        size = Form2->windowHandle()->size();
        parent = Form2->windowHandle()->transientParent();
        modal = QApplication::activeModalWidget() == Form2;
        // The main window's shortcuts do nothing meanwhile.
        QTest::keyClick(m_form1->windowHandle(), Qt::Key_H, Qt::ControlModifier);
        helpWhileShown = int(m_desktop.requests.size());
    });
    // Chosen from the menu this time: Alt+O opens "Pomoc", A its "About...".
    QTest::keyClick(m_form1->windowHandle(), Qt::Key_O, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget());
    QTest::keyClick(QApplication::activePopupWidget()->windowHandle(), Qt::Key_A);

    QVERIFY(m_aboutSeen);
    QCOMPARE(size, QSize(416, 204));
    QCOMPARE(parent, m_form1->windowHandle());
    QVERIFY(modal);
    QCOMPARE(helpWhileShown, 0);
    QVERIFY(!Form2->isVisible());
    QVERIFY(m_form1->isVisible());
    // The compositor gives the activation back (Qt makes the main window the
    // active one as the modal window closes, before the compositor's word),
    // and the main window takes its shortcuts again.
    QTRY_COMPARE(QApplication::activeWindow(), m_form1);
    QTRY_COMPARE(QGuiApplication::focusWindow(), m_form1->windowHandle());
    QTest::keyClick(m_form1->windowHandle(), Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(m_desktop.requests.size(), 1);
}

void TestWayland::boxesOverTheMainWindow()
{
    // No tune where the test runs: its box came while the window was built,
    // before there was a main window on the screen to name.
    QCOMPARE(m_startBoxes.size(), 1);
    QCOMPARE(m_startBoxes.first().transientParent, nullptr);

    BoxWatcher watcher;
    clickOn(m_form1->findChild<QWidget*>(QStringLiteral("Button1")));
    clickOn(m_form1->findChild<QWidget*>(QStringLiteral("CheckBox1")));
    QTRY_COMPARE(watcher.boxes.size(), 2);
    QCOMPARE(watcher.boxes.at(0).text, QStringLiteral("Musisz wybrać wszystkie paski"));
    QCOMPARE(watcher.boxes.at(1).text, QStringLiteral("No MCI device open."));
    for (const SeenBox& box : std::as_const(watcher.boxes))
        QCOMPARE(box.transientParent, m_form1->windowHandle());
}

// A real compositor answers the display check's request: a program whose
// connection breaks while the compositor is still there is left to Qt's own
// handling.
void TestWayland::compositorAnswersTheDisplayCheck()
{
    char name[] = "Tarvik";
    char* argv[] = {name, nullptr};
    QCOMPARE(displayProblem(1, argv), QString());
    QVERIFY(displayStillThere());
}

int main(int argc, char* argv[])
{
    TestApplication application(argc, argv);
    TestWayland test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wayland.moc"
