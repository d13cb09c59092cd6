#include "platform/OpenDocument.h"

#include <QDesktopServices>
#include <QDir>
#include <QString>
#include <QUrl>

void openDocument(const QString& fileName)
{
    // A working directory that has been deleted (or cannot be named) has no
    // path: Qt would then make "/help.hlp" of the name, another file.
    const QString folder = QDir::currentPath();
    if (folder.isEmpty())
        return;
    // A file URL goes to the desktop's own launcher (xdg-open and the like)
    // as one argument: no shell ever sees the name.
    const QUrl url = QUrl::fromLocalFile(QDir(folder).absoluteFilePath(fileName));
    QDesktopServices::openUrl(url);
}
