#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the desktop: records every document it is asked to open.
class DesktopRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> requests;
public slots:
    void open(const QUrl& url) { requests.append(url); }
};
