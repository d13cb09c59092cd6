#include "OpenDocument.h"

#include <QDesktopServices>
#include <QDir>
#include <QString>
#include <QUrl>

void openDocument(const QString& fileName)
{
    // A file URL goes to the desktop's own launcher (xdg-open and the like)
    // as one argument: no shell ever sees the name.
    const QUrl url = QUrl::fromLocalFile(QDir::current().absoluteFilePath(fileName));
    QDesktopServices::openUrl(url);
}
