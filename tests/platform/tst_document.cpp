#include "platform/OpenDocument.h"

#include "tests/platform/DesktopRecorder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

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

    openDocument(fileName);

    QCOMPARE(m_desktop.requests.size(), 1);
    const QUrl& url = m_desktop.requests.first();
    QVERIFY(url.isLocalFile());
    QCOMPARE(url.toLocalFile(), QDir(directory.path()).absoluteFilePath(fileName));
    QCOMPARE(QFileInfo(url.toLocalFile()).exists(), fileExists);
}

void TestOpenDocument::followsTheCurrentDirectoryFromCallToCall()
{
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(first.isValid() && second.isValid());

    QVERIFY(QDir::setCurrent(first.path()));
    openDocument(QStringLiteral("help.hlp"));
    QVERIFY(QDir::setCurrent(second.path()));
    openDocument(QStringLiteral("help.hlp"));

    QCOMPARE(m_desktop.requests.size(), 2);
    QCOMPARE(m_desktop.requests.at(0).toLocalFile(), QDir(first.path()).filePath("help.hlp"));
    QCOMPARE(m_desktop.requests.at(1).toLocalFile(), QDir(second.path()).filePath("help.hlp"));
    // Not the program's folder.
    QVERIFY(QFileInfo(m_desktop.requests.at(1).toLocalFile()).absolutePath()
            != QCoreApplication::applicationDirPath());
}

void TestOpenDocument::asksOncePerCall()
{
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

    // No desktop to ask and no file: the call still returns, and nothing of
    // ours shows up.
    openDocument(QStringLiteral("help.hlp"));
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
    openDocument(QStringLiteral("help.hlp"));
    QCOMPARE(m_desktop.requests.size(), 1);

    // Gone while the program runs; a folder of the same name that comes in its
    // place is another folder.
    QVERIFY(QDir().rmdir(folder));
    openDocument(QStringLiteral("help.hlp"));
    QVERIFY(QDir().mkpath(folder));
    openDocument(QStringLiteral("help.hlp"));

    QCOMPARE(m_desktop.requests.size(), 1);
}

QTEST_MAIN(TestOpenDocument)
#include "tst_document.moc"
