#pragma once

// This test program's process, those it has started (the tune's player) and
// those of a process group, as the system lists them.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>

#include <unistd.h>

struct ProcessStat {
    qint64 pid = 0;
    QList<QByteArray> fields; // after the name: state, parent, ...

    bool running() const { return !fields.isEmpty() && fields[0] != "Z"; }
    // utime and stime, in seconds.
    double cpuSeconds() const
    {
        return fields.size() > 12 ? (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK)) : 0;
    }
};

// Every process the system lists.
inline QList<ProcessStat> allProcesses()
{
    QList<ProcessStat> out;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile file(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!entry.front().isDigit() || !file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = file.readAll();
        out.append({entry.toLongLong(), stat.mid(stat.lastIndexOf(')') + 2).split(' ')});
    }
    return out;
}

// This process first, then its children.
inline QList<ProcessStat> ownProcesses()
{
    const qint64 self = QCoreApplication::applicationPid();
    QList<ProcessStat> out;
    for (const ProcessStat& process : allProcesses()) {
        if (process.pid == self)
            out.prepend(process);
        else if (process.fields.size() > 1 && process.fields[1].toLongLong() == self)
            out.append(process);
    }
    return out;
}

// The processes of the process group that still run.
inline QList<qint64> runningInGroup(qint64 group)
{
    QList<qint64> out;
    for (const ProcessStat& process : allProcesses()) {
        if (process.running() && process.fields.size() > 2 && process.fields[2].toLongLong() == group)
            out.append(process.pid);
    }
    return out;
}
