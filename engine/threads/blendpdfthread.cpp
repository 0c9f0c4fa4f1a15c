#include "blendpdfthread.h"

#include "enginelog.h"
#include "filebase64.h"
#include "logsafety.h"
#include "photonaming.h"
#include "platformpaths.h"
#include "regularfile.h"

#include "PdfQuire.h"

#include <QDate>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QTime>

namespace {

// The PDF library keeps one image list for the whole process: one composition
// holds it from its first AddFile to its ClearFile, so two never mix.
QMutex pdfLibraryList;

}  // namespace

void blendPDFThread::setImagePaths(const QStringList &paths)
{
    imagePaths = paths;
}

void blendPDFThread::setPdfFolder(const QString &folder)
{
    pdfFolder = folder;
}

void blendPDFThread::setPdfName(const QString &name)
{
    pdfName = name;
}

void blendPDFThread::setRunning(bool on)
{
    running = on;
}

QString blendPDFThread::pdfPath(const QString &folder) const
{
    // ".pdf" is added even to a name that already ends in it, as pages expect.
    const QString name = pdfName.isEmpty() ? QDate::currentDate().toString(QStringLiteral("yyyyMMdd-"))
                                                 + QTime::currentTime().toString(QStringLiteral("hhmmss"))
                                           : pdfName;
    return QDir::toNativeSeparators(folder + QLatin1Char('/') + name + QStringLiteral(".pdf"));
}

void blendPDFThread::run()
{
    if (!running || imagePaths.isEmpty())
        return;
    if (const QString fault = fileNameFault(pdfName); !fault.isEmpty()) {
        ENGINE_LOG << "the PDF name" << logSafeText(pdfName) << "names no file:" << fault;
        emit signal_sendpdfFilePath(QStringLiteral("composePDF_failed!"));
        return;
    }
    const QString folder = pdfFolder.isEmpty() ? defaultPdfFolder() : pdfFolder;
    // A folder that cannot be made shows as the PDF library's failure to write there.
    QDir().mkpath(folder);
    const QString path = pdfPath(folder);
    bool created = false;
    {
        QMutexLocker listHeld(&pdfLibraryList);
        for (const QString &image : qAsConst(imagePaths)) {
            const QString native = QDir::toNativeSeparators(image);
            if (isRegularFile(native))
                AddFile(native.toUtf8().constData());
        }
        created = running && CreatePDF(path.toUtf8().constData()) != 0;
        ClearFile();
    }
    imagePaths.clear();
    if (!running)
        return;
    if (!created) {
        emit signal_sendpdfFilePath(QStringLiteral("composePDF_failed!"));
        return;
    }
    emit signal_sendpdfFilePath(QStringLiteral("composePDF_success:") + path);
    sendFileBase64(path, [this](const QString &reply) {
        if (running)
            emit signal_sendpdfFileBase64(reply);
    });
}
