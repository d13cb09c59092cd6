// Nothing that Qt or the program would print reaches the terminal, unless a
// developer asks for Qt's messages. Each case runs this program again as a
// child with the program's application object, and reads what the child
// wrote on its standard error.

#include "platform/Application.h"
#include "platform/OpenDocument.h"
#include "platform/QtMessages.h"

#include <QDir>
#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>
#include <cstring>

namespace {

Q_LOGGING_CATEGORY(testCategory, "tarvik.test")

const char* const ChildOption = "--child";

// What the child does once its application object stands.
int runChild(const QString& what)
{
    if (what == QLatin1String("warning"))
        qWarning("a warning of the program's own");
    else if (what == QLatin1String("category"))
        qCWarning(testCategory) << "a category's warning";
    else if (what == QLatin1String("category debug"))
        qCDebug(testCategory) << "a category's debug line";
    else if (what == QLatin1String("runtime folder"))
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    else if (what == QLatin1String("document"))
        openDocument(QStringLiteral("help.hlp"));
    else if (what == QLatin1String("fatal"))
        qFatal("a fatal error");
    else if (what == QLatin1String("fatal, display there")) {
        // No display was found to ask after: it cannot be told gone.
        endOnLostDisplay("the line of a lost display\n");
        qFatal("a fatal error");
    } else if (what == QLatin1String("libraries told")) {
        std::printf("FC_LANG=%s PULSE_LOG_SYSLOG=%s", qgetenv("FC_LANG").constData(), qgetenv("PULSE_LOG_SYSLOG").constData());
    }
    // "start": only the application object, built and gone.
    return 0;
}

} // namespace

class TestMessages : public QObject {
    Q_OBJECT
private slots:
    void nothingOnTheTerminal_data();
    void nothingOnTheTerminal();
    void librariesToldWhatTheUserLeftUnset_data();
    void librariesToldWhatTheUserLeftUnset();
};

void TestMessages::nothingOnTheTerminal_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QStringList>("environment");   // NAME=value to set, NAME alone to remove
    QTest::addColumn<QString>("printed");           // a pattern; empty: nothing at all
    QTest::addColumn<bool>("ends");                 // the child ends normally

    const QString others = QStringLiteral("XDG_RUNTIME_DIR=%1").arg(QDir::tempPath());

    QTest::newRow("a warning") << "warning" << QStringList{} << "" << true;
    QTest::newRow("a category's warning") << "category" << QStringList{} << "" << true;
    // Qt's own, while the application object is built.
    QTest::newRow("scale factor rule unknown, at start")
        << "start" << QStringList{"QT_SCALE_FACTOR_ROUNDING_POLICY=bogus"} << "" << true;
    QTest::newRow("no runtime folder") << "runtime folder" << QStringList{"XDG_RUNTIME_DIR"} << "" << true;
    QTest::newRow("runtime folder open to others") << "runtime folder" << QStringList{others} << "" << true;
    QTest::newRow("help without a desktop") << "document" << QStringList{} << "" << true;

    // A developer who asks gets Qt's messages back, as the rules say.
    const QString rules = QStringLiteral("QT_LOGGING_RULES=tarvik.test.debug=true");
    QTest::newRow("asked: a warning") << "warning" << QStringList{rules} << "a warning of the program's own" << true;
    QTest::newRow("asked: a category's debug line")
        << "category debug" << QStringList{rules} << "a category's debug line" << true;
    QTest::newRow("asked: no runtime folder")
        << "runtime folder" << QStringList{rules, "XDG_RUNTIME_DIR"} << "XDG_RUNTIME_DIR" << true;
    QTest::newRow("asked: scale factor rule unknown, at start")
        << "start" << QStringList{rules, "QT_SCALE_FACTOR_ROUNDING_POLICY=bogus"} << "bogus" << true;
    QTest::newRow("asked by a rules file: a warning")
        << "warning" << QStringList{"QT_LOGGING_CONF=/dev/null"} << "a warning of the program's own" << true;

    // The program ends on a fatal error; it still says why.
    QTest::newRow("a fatal error") << "fatal" << QStringList{} << "a fatal error" << false;
    QTest::newRow("a fatal error, the display still there") << "fatal, display there" << QStringList{}
                                                             << "a fatal error" << false;
}

// What the child wrote, and whether it ended normally.
struct ChildRun {
    QString output;
    QString errors;
    bool ended = false;
};

// The child doing `what`, with the variables given set (NAME=value) or
// removed (NAME alone).
ChildRun runChild(const QString& what, const QStringList& environment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    env.remove(QStringLiteral("QT_LOGGING_CONF"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString& entry : environment) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals < 0)
            env.remove(entry);
        else
            env.insert(entry.left(equals), entry.mid(equals + 1));
    }
    // The sanitizers' own reports are not Qt's; a fatal error's abort must
    // not make them speak.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("handle_abort=0:detect_leaks=0"));

    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(ChildOption), what});
    if (!child.waitForFinished(30000))
        return {QString(), QStringLiteral("(no end within 30 s)"), false};
    return {QString::fromLocal8Bit(child.readAllStandardOutput()), QString::fromLocal8Bit(child.readAllStandardError()),
            child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0};
}

void TestMessages::nothingOnTheTerminal()
{
    QFETCH(QString, what);
    QFETCH(QStringList, environment);
    QFETCH(QString, printed);
    QFETCH(bool, ends);

    const ChildRun run = runChild(what, environment);
    QCOMPARE(run.output, QString());
    if (printed.isEmpty())
        QCOMPARE(run.errors, QString());
    else
        QVERIFY2(run.errors.contains(printed), qPrintable(run.errors));
    QCOMPARE(run.ended, ends);
}

void TestMessages::librariesToldWhatTheUserLeftUnset_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("told");
    const QString unset[] = {QStringLiteral("FC_LANG"), QStringLiteral("PULSE_LOG_SYSLOG")};
    QTest::newRow("a locale the system knows") << QStringList{unset[0], unset[1], "LC_ALL=C.UTF-8"}
                                               << "FC_LANG= PULSE_LOG_SYSLOG=1";
    QTest::newRow("a locale the system does not know: Polish")
        << QStringList{unset[0], unset[1], "LC_ALL=1234"} << "FC_LANG=pl PULSE_LOG_SYSLOG=1";
    QTest::newRow("the user's own") << QStringList{"FC_LANG=de", "PULSE_LOG_SYSLOG=0", "LC_ALL=1234"}
                                    << "FC_LANG=de PULSE_LOG_SYSLOG=0";
}

// What fontconfig and libpulse are told, through the environment that the
// program's libraries (and the tune's player) read.
void TestMessages::librariesToldWhatTheUserLeftUnset()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, told);
    const ChildRun run = runChild(QStringLiteral("libraries told"), environment);
    QCOMPARE(run.output, told);
    QVERIFY(run.ended);
}

int main(int argc, char* argv[])
{
    if (argc == 3 && std::strcmp(argv[1], ChildOption) == 0) {
        const QString what = QString::fromLocal8Bit(argv[2]);
        int childArgc = 1;
        TApplication application(childArgc, argv);
        return runChild(what);
    }
    TApplication application(argc, argv);
    TestMessages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_messages.moc"
