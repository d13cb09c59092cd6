#include "platform/OpenDocument.h"

#include "tests/platform/DesktopRecorder.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

class TestOpenDocument : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void takesTheNameInTheCurrentDirectory_data();
    void takesTheNameInTheCurrentDirectory();
    void followsTheCurrentDirectoryFromCallToCall();
    void asksOncePerCall();
    void withoutDesktopHandlerGoesOnQuietly();
    void deletedWorkingDirectoryOpensNothing();
    void quietLauncherGetsTheUrlAsOneArgument();
    void unopenedWhenTheDesktopCannotOpenIt_data();
    void unopenedWhenTheDesktopCannotOpenIt();
    void busyCursorUntilTheLauncherAnswers_data();
    void busyCursorUntilTheLauncherAnswers();

private:
    DesktopRecorder m_desktop;
    QString m_startDirectory;
};

void TestOpenDocument::init()
{
    m_startDirectory = QDir::currentPath();
    m_desktop.requests.clear();
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_desktop, "open");
}

void TestOpenDocument::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDir::setCurrent(m_startDirectory);
}

void TestOpenDocument::takesTheNameInTheCurrentDirectory_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("fileExists");

    QTest::newRow("present") << QStringLiteral("help.hlp") << true;
    QTest::newRow("missing") << QStringLiteral("help.hlp") << false;
    // Characters that mean something in a URL or to a shell must reach the
    // desktop as part of the file's name.
    QTest::newRow("url and shell characters")
        << QStringLiteral("pomoc #1 ?x=1 & $(echo) 'ą'.hlp") << true;
}

void TestOpenDocument::takesTheNameInTheCurrentDirectory()
{
    QFETCH(QString, fileName);
    QFETCH(bool, fileExists);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QVERIFY(QDir::setCurrent(directory.path()));
    if (fileExists) {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    QCOMPARE(openDocument(fileName), fileExists);

    // A missing file is not handed over: the caller has its own way.
    QCOMPARE(m_desktop.requests.size(), fileExists ? 1 : 0);
    if (fileExists) {
        const QUrl& url = m_desktop.requests.first();
        QVERIFY(url.isLocalFile());
        QCOMPARE(url.toLocalFile(), QDir(directory.path()).absoluteFilePath(fileName));
    }
}

void TestOpenDocument::followsTheCurrentDirectoryFromCallToCall()
{
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(first.isValid() && second.isValid());

    for (const QTemporaryDir* folder : {&first, &second}) {
        QFile file(QDir(folder->path()).filePath(QStringLiteral("help.hlp")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir::setCurrent(first.path()));
    QVERIFY(openDocument(QStringLiteral("help.hlp")));
    QVERIFY(QDir::setCurrent(second.path()));
    QVERIFY(openDocument(QStringLiteral("help.hlp")));

    QCOMPARE(m_desktop.requests.size(), 2);
    QCOMPARE(m_desktop.requests.at(0).toLocalFile(), QDir(first.path()).filePath("help.hlp"));
    QCOMPARE(m_desktop.requests.at(1).toLocalFile(), QDir(second.path()).filePath("help.hlp"));
    // Not the program's folder.
    QVERIFY(QFileInfo(m_desktop.requests.at(1).toLocalFile()).absolutePath()
            != QCoreApplication::applicationDirPath());
}

void TestOpenDocument::asksOncePerCall()
{
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QVERIFY(QDir::setCurrent(directory.path()));
    QFile file(QStringLiteral("help.hlp"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int call = 1; call <= 3; ++call) {
        openDocument(QStringLiteral("help.hlp"));
        QCOMPARE(m_desktop.requests.size(), call);
    }
}

void TestOpenDocument::withoutDesktopHandlerGoesOnQuietly()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QVERIFY(QDir::setCurrent(directory.path()));

    QFile file(QStringLiteral("help.hlp"));
    QVERIFY(file.open(QIODevice::WriteOnly));

    // No desktop to ask: the call still returns, and nothing of ours shows up.
    QVERIFY(openDocument(QStringLiteral("help.hlp")));
    QCoreApplication::processEvents();

    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    QVERIFY(m_desktop.requests.isEmpty());
}

void TestOpenDocument::deletedWorkingDirectoryOpensNothing()
{
    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const QString folder = QDir(parent.path()).filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir::setCurrent(folder));
    const auto writeHelp = [&folder] {
        QFile file(QDir(folder).filePath(QStringLiteral("help.hlp")));
        return file.open(QIODevice::WriteOnly);
    };
    QVERIFY(writeHelp());
    QVERIFY(openDocument(QStringLiteral("help.hlp")));
    QCOMPARE(m_desktop.requests.size(), 1);

    // Gone while the program runs; a folder of the same name that comes in its
    // place, with a file of the same name, is another folder.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(!openDocument(QStringLiteral("help.hlp")));
    // Nor is the root: Qt takes a name without a working folder from there
    // ("/help.hlp"). A name that is there from the root shows it.
    const QString fromTheRoot = parent.path().mid(1) + QStringLiteral("/help.hlp");
    QVERIFY(QFile(QDir(parent.path()).filePath(QStringLiteral("help.hlp"))).open(QIODevice::WriteOnly));
    QVERIFY(QFileInfo::exists(QLatin1Char('/') + fromTheRoot));
    QVERIFY(!openDocument(fromTheRoot));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeHelp());
    QVERIFY(!openDocument(QStringLiteral("help.hlp")));

    QCOMPARE(m_desktop.requests.size(), 1);
}

void TestOpenDocument::quietLauncherGetsTheUrlAsOneArgument()
{
    // The desktop's launcher, found on the PATH as Qt finds it: it notes its
    // arguments, and talks, as xdg-open does about a file it cannot open.
    QTemporaryDir launcherFolder;
    QTemporaryDir directory;
    QVERIFY(launcherFolder.isValid() && directory.isValid());
    const QString noted = QDir(launcherFolder.path()).filePath(QStringLiteral("noted"));
    QFile launcher(QDir(launcherFolder.path()).filePath(QStringLiteral("xdg-open")));
    QVERIFY(launcher.open(QIODevice::WriteOnly));
    launcher.write(QStringLiteral("#!/bin/sh\n"
                                  "echo \"xdg-open: file '$1' does not exist\" >&2\n"
                                  "echo talking\n"
                                  "printf '%s\\n' \"$#\" \"$1\" >'%1.part' && mv '%1.part' '%1'\n")
                       .arg(noted)
                       .toUtf8());
    launcher.close();
    QVERIFY(launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", launcherFolder.path().toUtf8() + ':' + path);

    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    keepDesktopLauncherQuiet();
    QVERIFY(QDir::setCurrent(directory.path()));
    const QString name = QStringLiteral("pomoc #1 & $(echo) 'ą'.hlp");
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(openDocument(name));
    qputenv("PATH", path);

    QTRY_VERIFY(QFile::exists(noted));
    QFile result(noted);
    QVERIFY(result.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(result.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), QStringLiteral("1"));
    const QUrl asked = QUrl::fromEncoded(lines.at(1).toUtf8());
    QCOMPARE(asked.toLocalFile(), QDir(directory.path()).absoluteFilePath(name));
    // The launcher is ours until the test's own recorder comes back in init().
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TestOpenDocument::unopenedWhenTheDesktopCannotOpenIt_data()
{
    QTest::addColumn<QString>("launcher");   // the xdg-open on the PATH; empty: none at all
    QTest::addColumn<bool>("contextGone");  // the caller is gone before the launcher ends
    QTest::addColumn<bool>("unopened");

    // xdg-open's status for a type that no application takes.
    QTest::newRow("no application for the type") << QStringLiteral("exit 3") << false << true;
    QTest::newRow("opened") << QStringLiteral("exit 0") << false << false;
    QTest::newRow("opened, slowly") << QStringLiteral("sleep 0.3; exit 0") << false << false;
    QTest::newRow("killed") << QStringLiteral("kill -9 $$") << false << true;
    QTest::newRow("not a program") << QStringLiteral("not executable") << false << true;
    // Nor anything else that Qt knows of on this platform.
    QTest::newRow("no launcher at all") << QString() << false << true;
    QTest::newRow("caller gone first") << QStringLiteral("sleep 0.3; exit 3") << true << false;
}

void TestOpenDocument::unopenedWhenTheDesktopCannotOpenIt()
{
    QFETCH(QString, launcher);
    QFETCH(bool, contextGone);
    QFETCH(bool, unopened);

    QTemporaryDir launcherFolder;
    QTemporaryDir directory;
    QVERIFY(launcherFolder.isValid() && directory.isValid());
    if (!launcher.isEmpty()) {
        QFile file(QDir(launcherFolder.path()).filePath(QStringLiteral("xdg-open")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(launcher == QLatin1String("not executable") ? QByteArray("\x7f" "ELF") : "#!/bin/sh\n" + launcher.toUtf8() + '\n');
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });
    qputenv("PATH", launcherFolder.path().toUtf8());

    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    keepDesktopLauncherQuiet();
    const auto restoreHandler = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    QVERIFY(QDir::setCurrent(directory.path()));
    QFile file(QStringLiteral("help.hlp"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    auto caller = std::make_unique<QObject>();
    int told = 0;
    QVERIFY(openDocument(QStringLiteral("help.hlp"), caller.get(), [&told] { ++told; }));
    // Never from inside the call: the caller carries on first.
    QCOMPARE(told, 0);
    if (contextGone)
        caller.reset();
    if (unopened) {
        QTRY_COMPARE(told, 1);
    } else {
        // Until the launcher's answer has been taken: the busy cursor goes with it.
        QTRY_VERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(told, 0);
    }
    // Once only.
    QTest::qWait(100);
    QCOMPARE(told, unopened ? 1 : 0);
}

void TestOpenDocument::busyCursorUntilTheLauncherAnswers_data()
{
    QTest::addColumn<QString>("launcher");
    QTest::addColumn<bool>("unopened");
    QTest::addColumn<int>("busyAtLeastMs");   // from the call
    QTest::addColumn<int>("busyAtMostMs");

    QTest::newRow("opened after a while") << QStringLiteral("sleep 0.5; exit 0") << false << 300 << 3000;
    QTest::newRow("nothing to open it with, after a while") << QStringLiteral("sleep 0.5; exit 3") << true << 300 << 3000;
    // As xdg-open that waits for the program it started: the busy cursor
    // goes after 5 s all the same (Qt's timer may be 5 % early or late).
    QTest::newRow("no answer: 5 s") << QStringLiteral("exec sleep 8") << false << 4500 << 5750;
}

void TestOpenDocument::busyCursorUntilTheLauncherAnswers()
{
    QFETCH(QString, launcher);
    QFETCH(bool, unopened);
    QFETCH(int, busyAtLeastMs);
    QFETCH(int, busyAtMostMs);

    QTemporaryDir launcherFolder;
    QTemporaryDir directory;
    QVERIFY(launcherFolder.isValid() && directory.isValid());
    QFile script(QDir(launcherFolder.path()).filePath(QStringLiteral("xdg-open")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n" + launcher.toUtf8() + '\n');
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });
    // Before the system's, which its sleep needs.
    qputenv("PATH", launcherFolder.path().toUtf8() + ':' + path);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    keepDesktopLauncherQuiet();
    const auto restoreHandler = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    QVERIFY(QDir::setCurrent(directory.path()));
    QFile file(QStringLiteral("help.hlp"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    const auto busy = [] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor && cursor->shape() == Qt::BusyCursor;
    };
    bool busyWhenTold = false;
    int told = 0;
    QElapsedTimer sinceCall;
    sinceCall.start();
    QVERIFY(openDocument(QStringLiteral("help.hlp"), this, [&] {
        ++told;
        busyWhenTold = busy();
    }));
    QVERIFY(busy());
    QTest::qWait(busyAtLeastMs);
    QVERIFY2(busy(), "while the launcher runs");
    QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::overrideCursor(), busyAtMostMs - int(sinceCall.elapsed()));
    QCOMPARE(told, unopened ? 1 : 0);
    // What the failure brings (the program's own help) comes under it.
    QCOMPARE(busyWhenTold, unopened);
}

QTEST_MAIN(TestOpenDocument)
#include "tst_document.moc"
