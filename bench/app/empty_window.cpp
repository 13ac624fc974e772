// The baseline beside the app's figures: an empty Qt Quick window in a process without the app's
// libraries. Prints its first frame time after main() and its RSS then.
#include "platform/process_clock.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickView>
#include <QTemporaryFile>
#include <atomic>
#include <cstdio>

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    QGuiApplication application(argc, argv);
    QTemporaryFile qml(QStringLiteral("XXXXXX.qml"));
    if (!qml.open())
        return 1;
    qml.write("import QtQuick\nRectangle { color: \"#101418\" }\n");
    qml.flush();
    QQuickView view;
    std::atomic<qint64> firstFrameNs{0};
    std::atomic<qint64> firstFrameMonotonicNs{0}; // for a parent that timed the process start
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&] {
            if (firstFrameNs == 0) {
                firstFrameNs = clock.nsecsElapsed();
                firstFrameMonotonicNs = monotonicNs();
            }
        },
        Qt::DirectConnection);
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &application,
        [&] {
            const ProcessMemory memory = processMemory();
            std::printf("mode=empty first_frame_ms=%.1f first_frame_ns=%lld rss_mib=%.1f peak_mib=%.1f\n",
                        firstFrameNs / 1e6, qlonglong(firstFrameMonotonicNs.load()), memory.rssMiB, memory.peakMiB);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        },
        Qt::ConnectionType(Qt::SingleShotConnection | Qt::QueuedConnection));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 720);
    view.setSource(QUrl::fromLocalFile(qml.fileName()));
    view.show();
    return QGuiApplication::exec();
}
