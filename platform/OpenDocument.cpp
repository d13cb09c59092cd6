#include "platform/OpenDocument.h"

#include "platform/BusyCursor.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace {

const QString kFileScheme = QStringLiteral("file");

// How long the busy cursor waits for the launcher's answer. xdg-open answered
// a type that nothing opens in up to 4 s on a busy machine; on a bare window
// manager it answers an opened file only when the program it started ends,
// so its silence is no longer read as work the user waits for.
constexpr int kAnswerAwaitedMs = 5000;

// What openDocument asks to be done should the desktop fail the document it
// is handing over; the launcher takes it within that same call.
std::function<void()> pendingUnopened;

class QuietLauncher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~QuietLauncher() override { QDesktopServices::unsetUrlHandler(kFileScheme); }

public slots:
    void open(const QUrl& url)
    {
        std::function<void()> unopened = std::exchange(pendingUnopened, nullptr);
        if (!unopened)
            unopened = [] {};
        // Looked up at each call, as Qt does: the PATH is the one of the moment.
        const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (launcher.isEmpty()) {
            // Qt's own choice (another launcher, a portal); its messages are
            // kept off the terminal with the rest of Qt's. It says whether it
            // found a way at all.
            QDesktopServices::unsetUrlHandler(kFileScheme);
            const bool handedOver = QDesktopServices::openUrl(url);
            QDesktopServices::setUrlHandler(kFileScheme, this, "open");
            if (!handedOver)
                QMetaObject::invokeMethod(this, unopened, Qt::QueuedConnection);
            return;
        }
        // xdg-open's status is the one word on whether anything opens the
        // file (3: no application for its type). It is waited for off the
        // window's thread: the process tells its end through the event loop.
        auto* process = new QProcess(this);
        const QPointer<BusyCursor> busy = new BusyCursor(process);
        QTimer::singleShot(kAnswerAwaitedMs, busy, &QObject::deleteLater);
        process->setProgram(launcher);
        // One argument, as Qt passes it: no shell sees the name.
        process->setArguments({QString::fromUtf8(url.toEncoded())});
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        // The cursor is busy until the answer, and over what the answer
        // brings (the program's own help).
        connect(process, &QProcess::finished, this, [process, unopened, busy](int code, QProcess::ExitStatus status) {
            process->deleteLater();
            if (code != 0 || status != QProcess::NormalExit)
                unopened();
            delete busy;
        });
        connect(process, &QProcess::errorOccurred, this, [process, unopened, busy](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            process->deleteLater();
            unopened();
            delete busy;
        });
        process->start();
    }
};

} // namespace

bool openDocument(const QString& fileName, QObject* context, std::function<void()> unopened)
{
    // A working directory that has been deleted (or cannot be named) has no
    // path: Qt would then make "/help.hlp" of the name, another file.
    const QString folder = QDir::currentPath();
    if (folder.isEmpty())
        return false;
    const QString path = QDir(folder).absoluteFilePath(fileName);
    if (!QFileInfo::exists(path))
        return false;
    // Nothing once the context has gone.
    pendingUnopened = [context = QPointer<QObject>(context), hasContext = context != nullptr, unopened] {
        if (unopened && (!hasContext || context))
            unopened();
    };
    // A file URL goes to the desktop's own launcher (xdg-open and the like)
    // as one argument: no shell ever sees the name.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    // Taken by our launcher, or left to a handler of the application's own.
    pendingUnopened = {};
    return true;
}

void keepDesktopLauncherQuiet()
{
    auto* launcher = new QuietLauncher(QCoreApplication::instance());
    QDesktopServices::setUrlHandler(kFileScheme, launcher, "open");
}

#include "OpenDocument.moc"
