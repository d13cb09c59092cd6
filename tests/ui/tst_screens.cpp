// The main window and the program's help on screens of given sizes: the
// offscreen platform is given three screens side by side, 1280 x 1024,
// 1024 x 768 and 512 x 384, and the main window is put on one of them, at
// its laid-out place there.

#include "platform/Application.h"
#include "tests/platform/BoxWatcher.h"
#include "tests/ui/ProgramWindows.h"
#include "ui/HelpWindow.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

const QList<QRect> kScreens = {{0, 0, 1280, 1024}, {1280, 0, 1024, 768}, {2304, 0, 512, 384}};

// The platform's option that gives it these screens, from a file in `folder`.
QByteArray offscreenWithScreens(const QString& folder)
{
    QJsonArray screens;
    for (const QRect& screen : kScreens) {
        screens.append(QJsonObject{{"name", QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height())},
                                   {"x", screen.x()}, {"y", screen.y()},
                                   {"width", screen.width()}, {"height", screen.height()},
                                   {"logicalDpi", 96}, {"logicalBaseDpi", 96}, {"dpr", 1}});
    }
    const QString path = QDir(folder).filePath(QStringLiteral("screens.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(QJsonObject{{"screens", screens}}).toJson()) < 0)
        qFatal("cannot write %s", qPrintable(path));
    return "offscreen:configfile=" + QFile::encodeName(path);
}

QRect globalRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

} // namespace

class TestScreens : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void screensAsGiven();
    void helpBesideTheMainWindow_data();
    void helpBesideTheMainWindow();
    void helpBesideTheMainWindowAfterItMoves_data();
    void helpBesideTheMainWindowAfterItMoves();
    void smallScreenMakesItSmallerAndSizeable();

private:
    // The main window shown on the screen, at its laid-out place there.
    void showMainWindowOn(const QRect& screen);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ProgramWindows> m_windows;
    TForm1* m_form = nullptr;
};

void TestScreens::init()
{
    // No help file, no tune: the start-up's box about the tune is dismissed.
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir::setCurrent(m_folder->path()));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    m_windows = std::make_unique<ProgramWindows>();
    m_form = m_windows->main();
}

void TestScreens::cleanup()
{
    m_form = nullptr;
    m_windows.reset();
    m_folder.reset();
}

void TestScreens::showMainWindowOn(const QRect& screen)
{
    m_form->move(screen.topLeft() + m_form->pos());
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
}

void TestScreens::screensAsGiven()
{
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->geometry());
    std::sort(screens.begin(), screens.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    QCOMPARE(screens, kScreens);
}

void TestScreens::helpBesideTheMainWindow_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<bool>("roomBeside");
    QTest::newRow("1280 x 1024: beside it") << kScreens.at(0) << true;
    QTest::newRow("1024 x 768: over part of it, not over the bands") << kScreens.at(1) << false;
}

void TestScreens::helpBesideTheMainWindow()
{
    QFETCH(QRect, screen);
    QFETCH(bool, roomBeside);

    showMainWindowOn(screen);
    pressKey(m_form, Qt::Key_H, Qt::ControlModifier);
    auto* help = m_form->findChild<HelpWindow*>();
    QVERIFY(help);
    QTRY_VERIFY(help->isVisible());
    const QRect mainFrame = m_form->frameGeometry();
    const QRect helpFrame = help->frameGeometry();
    QVERIFY2(screen.contains(helpFrame), qPrintable(QStringLiteral("help at %1,%2 %3x%4").arg(helpFrame.x())
                                                        .arg(helpFrame.y()).arg(helpFrame.width()).arg(helpFrame.height())));
    const QRect bands = globalRect(m_form->findChild<QWidget*>(QStringLiteral("Panel_1pasek")));
    QVERIFY(!helpFrame.intersects(bands));
    QCOMPARE(helpFrame.intersects(mainFrame), !roomBeside);
    // Where it covers part of the main window, the result view shows at
    // least in part.
    if (!roomBeside) {
        const QRect result = globalRect(m_form->findChild<QPlainTextEdit*>(QStringLiteral("Memo1")));
        QVERIFY(!helpFrame.contains(result));
    }
}

void TestScreens::helpBesideTheMainWindowAfterItMoves_data()
{
    QTest::addColumn<bool>("closedBetween");
    QTest::addColumn<bool>("helpMovedByTheUser");
    QTest::newRow("closed, brought up again") << true << false;
    QTest::newRow("still open, brought up again") << false << false;
    QTest::newRow("moved by the user: left where it is") << true << true;
}

void TestScreens::helpBesideTheMainWindowAfterItMoves()
{
    QFETCH(bool, closedBetween);
    QFETCH(bool, helpMovedByTheUser);

    // 1280 x 1024: below the main window at first; moved right and down,
    // the main window has room to its left only, where the first place
    // would cover it.
    showMainWindowOn(kScreens.at(0));
    pressKey(m_form, Qt::Key_H, Qt::ControlModifier);
    auto* help = m_form->findChild<HelpWindow*>();
    QVERIFY(help);
    QTRY_VERIFY(help->isVisible());
    QCOMPARE(help->frameGeometry().topLeft(), m_form->frameGeometry().bottomLeft() + QPoint(0, 1));
    const QPoint usersPlace(20, 30);
    if (helpMovedByTheUser)
        help->move(usersPlace);
    if (closedBetween) {
        pressKey(help, Qt::Key_Escape);
        QTRY_VERIFY(!help->isVisible());
    }
    m_form->move(600, 300);
    QTRY_COMPARE(m_form->pos(), QPoint(600, 300));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));

    pressKey(m_form, Qt::Key_H, Qt::ControlModifier);
    QTRY_VERIFY(help->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), help);
    const QRect mainFrame = m_form->frameGeometry();
    if (helpMovedByTheUser)
        QCOMPARE(help->pos(), usersPlace);
    else
        QCOMPARE(help->frameGeometry().topRight(), mainFrame.topLeft() - QPoint(1, 0));
}

void TestScreens::smallScreenMakesItSmallerAndSizeable()
{
    const QRect screen = kScreens.at(2);
    showMainWindowOn(screen);
    QTRY_VERIFY(screen.contains(m_form->frameGeometry()));
    // Sizeable, down to what the frame needs, with scroll bars.
    QVERIFY(m_form->minimumSize().width() < m_form->width());
    QCOMPARE(m_form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    auto* area = m_form->findChild<QScrollArea*>(QStringLiteral("ClientArea"));
    QTRY_VERIFY(area->horizontalScrollBar()->isVisible());
    QVERIFY(area->verticalScrollBar()->isVisible());

    // Made smaller still by the user: no control moves or changes size.
    const auto* memo = m_form->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    const QRect memoBefore = memo->geometry();
    m_form->resize(300, 150);
    QTRY_COMPARE(m_form->size(), QSize(300, 150));
    QCOMPARE(memo->geometry(), memoBefore);
    QCOMPARE(m_form->findChild<QWidget*>(QStringLiteral("Panel1"))->geometry(), QRect(288, 8, 297, 129));
    QCOMPARE(m_form->findChild<QWidget*>(QStringLiteral("ClientContents"))->size(), QSize(588, 230));
}

int main(int argc, char* argv[])
{
    QTemporaryDir folder;
    if (!folder.isValid())
        qFatal("no temporary folder");
    qputenv("QT_QPA_PLATFORM", offscreenWithScreens(folder.path()));
    TApplication application(argc, argv);
    TestScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screens.moc"
