#include "platform/OpenDocument.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

namespace {

const QString kFileScheme = QStringLiteral("file");

class QuietLauncher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~QuietLauncher() override { QDesktopServices::unsetUrlHandler(kFileScheme); }

public slots:
    void open(const QUrl& url)
    {
        // Looked up at each call, as Qt does: the PATH is the one of the moment.
        const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (launcher.isEmpty()) {
            // Qt's own choice (another launcher, a portal); its messages are
            // kept off the terminal with the rest of Qt's.
            QDesktopServices::unsetUrlHandler(kFileScheme);
            QDesktopServices::openUrl(url);
            QDesktopServices::setUrlHandler(kFileScheme, this, "open");
            return;
        }
        QProcess process;
        process.setProgram(launcher);
        // One argument, as Qt passes it: no shell sees the name.
        process.setArguments({QString::fromUtf8(url.toEncoded())});
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.startDetached();
    }
};

} // namespace

bool openDocument(const QString& fileName)
{
    // A working directory that has been deleted (or cannot be named) has no
    // path: Qt would then make "/help.hlp" of the name, another file.
    const QString folder = QDir::currentPath();
    if (folder.isEmpty())
        return false;
    const QString path = QDir(folder).absoluteFilePath(fileName);
    if (!QFileInfo::exists(path))
        return false;
    // A file URL goes to the desktop's own launcher (xdg-open and the like)
    // as one argument: no shell ever sees the name.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return true;
}

void keepDesktopLauncherQuiet()
{
    auto* launcher = new QuietLauncher(QCoreApplication::instance());
    QDesktopServices::setUrlHandler(kFileScheme, launcher, "open");
}

#include "OpenDocument.moc"
