#pragma once

#include <QCursor>
#include <QGuiApplication>
#include <QObject>

// The busy cursor over the program's windows for as long as it lives: the
// user is waiting for something, and the windows still take input meanwhile.
// Several at once are one busy cursor, which goes with the last.
class BusyCursor : public QObject {
public:
    explicit BusyCursor(QObject* parent = nullptr)
        : QObject(parent)
    {
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    }
    ~BusyCursor() override
    {
        // One that goes with the application object finds no cursor to give back.
        if (qGuiApp)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
