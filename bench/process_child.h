// Helpers of a child process of the whole-process benchmarks: its measured
// step, its memory from /proc/self/status and the libraries it has mapped.
// No benchmark library here: a child links the layer it measures alone.
#pragma once

#include "core/failure.h"

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QString>

#include <cstdio>
#include <exception>

namespace zm::bench {

// Runs a child process's measured step and returns its exit code; a failure
// is said on stderr, which the parent's benchmark reports, and gives 2.
template <typename Step>
int runChildStep(Step&& step)
{
    try {
        return step();
    } catch (const Failure& f) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(f.toText()), qPrintable(f.message()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 2;
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when unreadable.
inline qint64 statusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// The resident pages of mapped files (on disk or in memory-backed storage).
inline qint64 mappedFileBytes() { return statusBytes("RssFile") + statusBytes("RssShmem"); }

// Resets the high-water mark of the resident set to its current size.
inline void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The file names of the shared libraries mapped into this process
// (/proc/self/maps); empty when unreadable.
inline QSet<QString> loadedLibraries()
{
    QSet<QString> out;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QByteArray path = line.mid(slash);
        const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
        if (name.contains(".so"))
            out.insert(QString::fromUtf8(name));
    }
    return out;
}

} // namespace zm::bench
