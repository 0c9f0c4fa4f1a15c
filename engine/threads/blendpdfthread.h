#pragma once

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

// One PDF composition: the queued images into one PDF file, whose path and
// base64 pieces then go to the page. Ends after one PDF.
class blendPDFThread : public QThread
{
    Q_OBJECT
public:
    using QThread::QThread;

    void setImagePaths(const QStringList &paths);
    void setPdfFolder(const QString &folder);
    void setPdfName(const QString &name);
    // Cleared only to end a job early; it then sends nothing more.
    void setRunning(bool on);

signals:
    // "composePDF_success:" + PDF path, or "composePDF_failed!".
    void signal_sendpdfFilePath(QString str);
    void signal_sendpdfFileBase64(QString str);

protected:
    void run() override;

private:
    QString pdfPath(const QString &folder) const;

    QStringList imagePaths;
    QString pdfFolder;
    QString pdfName;
    std::atomic<bool> running{false};
};
