#pragma once

#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <atomic>

// One file sent to the page as base64 pieces, or refused as too large.
class getFileBase64Thread : public QThread
{
    Q_OBJECT
public:
    using QThread::QThread;

    void setFilePath(const QString &path);
    // Cleared only to end a job early; it then sends nothing more.
    void setRunning(bool on);

signals:
    // The pieces (emitted on the GUI thread), or "getFileBase64Fial:too large!".
    void signal_sendFileBase64(QString str);

protected:
    void run() override;

private:
    void passOn(const QString &piece);

    QString filePath;
    // Handed from the job's thread to the GUI thread, one piece at a time.
    QString pieceToPassOn;
    QSemaphore piecePassedOn;
    std::atomic<bool> running{false};
    QMutex mutex;
};
