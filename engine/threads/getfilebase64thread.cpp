#include "getfilebase64thread.h"

#include "filebase64.h"
#include "regularfile.h"

#include <QDir>
#include <QMutexLocker>

#include <utility>

namespace {

// Files of this size (36 MiB) or larger are refused rather than sent.
constexpr qint64 refusedFileSize = 37748736;

// How often a job waiting for the GUI thread looks whether it was asked to stop.
constexpr int stopCheckMs = 50;

}  // namespace

void getFileBase64Thread::setFilePath(const QString &path)
{
    filePath = path;
}

void getFileBase64Thread::setRunning(bool on)
{
    running = on;
}

void getFileBase64Thread::run()
{
    if (!running)
        return;
    if (!isRegularFile(filePath))
        return;
    if (pageFile(filePath).size() >= refusedFileSize) {
        emit signal_sendFileBase64(QStringLiteral("getFileBase64Fial:too large!"));
        return;
    }
    QMutexLocker encoding(&mutex);
    sendFileBase64(QDir::toNativeSeparators(filePath), [this](const QString &reply) { passOn(reply); });
}

// The piece is emitted on the GUI thread (this object's), and the next one is made only once that
// thread has passed this one on to the page's channel and let go of it: a single piece is alive at
// a time, and each is made in the memory of the one before. A job asked to stop waits no longer.
void getFileBase64Thread::passOn(const QString &piece)
{
    if (!running)
        return;
    pieceToPassOn = piece;
    QMetaObject::invokeMethod(
        this,
        [this] {
            emit signal_sendFileBase64(std::exchange(pieceToPassOn, QString()));
            piecePassedOn.release();
        },
        Qt::QueuedConnection);
    while (running && !piecePassedOn.tryAcquire(1, stopCheckMs)) { }
}
