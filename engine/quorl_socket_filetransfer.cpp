#include "blendpdfthread.h"
#include "enginelog.h"
#include "getfilebase64thread.h"
#include "librarytext.h"
#include "quorlDll.h"
#include "quorl_socket.h"

#include <QDir>

namespace {

// How long the engine's end waits for a running job before the camera library goes.
constexpr int jobStopWaitMs = 10000;

void stopJob(QThread *job)
{
    if (auto *pdf = qobject_cast<blendPDFThread *>(job))
        pdf->setRunning(false);
    else if (auto *file = qobject_cast<getFileBase64Thread *>(job))
        file->setRunning(false);
}

}  // namespace

// Both kinds of job send "fileBase64:" pieces on the one reply channel, so they
// run one at a time in request order: a job starts when the one before it has
// ended, and none is dropped when a newer one comes.
struct quorl_socket::FileTransfer
{
    quorl_socket &engine;

    void queue(QThread *job)
    {
        quorl_socket &owner = engine;
        QObject::connect(job, &QThread::finished, &owner, [&owner, job]() {
            // finished comes just before the thread's end: wait for it, then the object can go.
            job->wait();
            owner.fileJobs.removeOne(job);
            delete job;
            FileTransfer{owner}.startNext();
        });
        engine.fileJobs.append(job);
        startNext();
    }

    // The first job starts unless it runs or has ended (its finished call may still be queued).
    void startNext()
    {
        if (engine.fileJobs.isEmpty())
            return;
        QThread *first = engine.fileJobs.first();
        if (!first->isRunning() && !first->isFinished())
            first->start();
    }
};

HandlerEnd quorl_socket::sendPdfImagePath(const Request &request)
{
    if (!request.type2.isEmpty())
        pdfImageList.append(request.type2);
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::composePdf(const Request &request)
{
    if (pdfImageList.isEmpty())
        return HandlerEnd::Finished;
    auto *job = new blendPDFThread;
    pdfThread = job;
    job->setRunning(true);
    job->setImagePaths(pdfImageList);
    job->setPdfFolder(request.type2);
    job->setPdfName(request.type3);
    connect(job, &blendPDFThread::signal_sendpdfFilePath, this, &quorl_socket::s_sendPrintInfo);
    connect(job, &blendPDFThread::signal_sendpdfFileBase64, this, &quorl_socket::s_sendPrintInfo);
    FileTransfer{*this}.queue(job);
    pdfImageList.clear();
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::getFileBase64(const Request &request)
{
    if (request.type2.isEmpty())
        return HandlerEnd::ReturnedEarly;
    auto *job = new getFileBase64Thread;
    base64Thread = job;
    job->setRunning(true);
    job->setFilePath(request.type2);
    connect(job, &getFileBase64Thread::signal_sendFileBase64, this, &quorl_socket::s_sendPrintInfo);
    FileTransfer{*this}.queue(job);
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::deleteFile(const Request &request)
{
    if (request.type2.isEmpty())
        return HandlerEnd::ReturnedEarly;
    QuorlGlobal_DelFile(libraryText(QDir::toNativeSeparators(request.type2)));
    return HandlerEnd::Finished;
}

void quorl_socket::stopFileJobs()
{
    for (QThread *job : qAsConst(fileJobs))
        stopJob(job);
    for (QThread *job : qAsConst(fileJobs)) {
        if (job->isRunning() && !job->wait(jobStopWaitMs)) {
            // Left alone rather than deleted while it runs.
            ENGINE_LOG << QStringLiteral("file job still running at the end");
            continue;
        }
        delete job;
    }
    fileJobs.clear();
}
