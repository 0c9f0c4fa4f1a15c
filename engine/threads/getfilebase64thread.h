#pragma once

#include <QMutex>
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
    // The pieces, or "getFileBase64Fial:too large!".
    void signal_sendFileBase64(QString str);

protected:
    void run() override;

private:
    QString filePath;
    std::atomic<bool> running{false};
    QMutex mutex;
};
