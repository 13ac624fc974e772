#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <chrono>

// Start-up and memory figures of this process. Header-only: the empty-window baseline of the
// benchmarks uses it without linking the app.

// CLOCK_MONOTONIC in nanoseconds: a parent that noted the same clock before starting this
// process can take the difference.
inline qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct ProcessMemory
{
    double rssMiB = 0;  // resident now
    double peakMiB = 0; // the most resident so far
};

// From /proc/self/status; zeros where there is none.
inline ProcessMemory processMemory()
{
    ProcessMemory memory;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return memory;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 2 && words[0] == "VmRSS:")
            memory.rssMiB = words[1].toDouble() / 1024;
        else if (words.size() >= 2 && words[0] == "VmHWM:")
            memory.peakMiB = words[1].toDouble() / 1024;
    }
    return memory;
}
