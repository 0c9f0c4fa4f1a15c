#include "getfilebase64thread.h"

#include "filebase64.h"
#include "regularfile.h"

#include <QDir>
#include <QMutexLocker>

namespace {

// Files of this size (36 MiB) or larger are refused rather than sent.
constexpr qint64 refusedFileSize = 37748736;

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
    sendFileBase64(QDir::toNativeSeparators(filePath), [this](const QString &reply) {
        if (running)
            emit signal_sendFileBase64(reply);
    });
}
