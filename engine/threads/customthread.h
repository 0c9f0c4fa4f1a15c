#pragma once

#include "quorlDll.h"

#include <QString>
#include <QThread>

#include <atomic>

// Pumps the live preview of one camera side to the page. Stopped by an
// interruption request; the engine keeps its video valid until it has left its loop.
class customThread : public QThread
{
    Q_OBJECT
public:
    using QThread::QThread;

    void setVideo(QuorlVideo video);
    void setView(QuorlView view);
    // May be called while the thread runs; read once per frame.
    void setFaceDetect(bool on);

signals:
    void signal_imgData(QString str);
    void signal_imgPhotoData(QString str);
    void signal_sendimgFilePath(QString str);

protected:
    void run() override;

private:
    // Returns whether the frame showed a face.
    bool sendFaceSnapshot(QuorlImage image);
    void sendPreviewFrame(QuorlImage image);
    // Sleeps up to ms milliseconds, but wakes early on an interruption request,
    // so that whoever waits for the thread to leave its loop waits little.
    void pause(int ms);

    QuorlVideo video = nullptr;
    QuorlView view = nullptr;
    std::atomic<bool> faceDetect{false};
    int frameCount = 0;
};
