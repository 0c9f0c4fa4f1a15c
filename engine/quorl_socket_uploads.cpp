#include "configvalues.h"
#include "librarytext.h"
#include "platformpaths.h"
#include "quorlDll.h"
#include "quorl_socket.h"
#include "regularfile.h"
#include "replytags.h"
#include "terminalanswer.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

constexpr int startTries = 2;
constexpr int stopTries = 4;
constexpr int heartbeatTries = 4;
constexpr int tryWaitMs = 4000;
constexpr int pauseMs = 100;
constexpr int afterUploadPauseMs = 200;
const char terminalRootPath[] = "/api/terminal";
// The file the reply's upload sent: its answer settles the recordings made into that file.
const char uploadedPathProperty[] = "quorlUploadedPath";

// An address below the terminal service's root; invalid when no host is configured.
QUrl terminalUrl(const QString &below)
{
    QString host = configValue(g_terminalHost).trimmed();
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    if (host.isEmpty())
        return {};
    return QUrl(host + QLatin1String(terminalRootPath) + below, QUrl::TolerantMode);
}

QHttpPart formPart(const QByteArray &disposition, const QByteArray &body)
{
    QHttpPart part;
    part.setRawHeader("Content-Disposition", disposition);
    part.setBody(body);
    return part;
}

// Posting a form reads it to its end, so each try posts a fresh empty form; the same boundary
// gives every try the same bytes. The form goes with the reply that posts it.
QNetworkReply *postEmptyForm(QNetworkAccessManager &manager, const QNetworkRequest &request, const QByteArray &boundary)
{
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    form->setBoundary(boundary);
    QNetworkReply *reply = manager.post(request, form);
    form->setParent(reply);
    return reply;
}

}  // namespace

// This concern's helpers: the waiting calls and the upload requests.
struct quorl_socket::Uploads
{
    quorl_socket &engine;

    enum class Method { Get, Post };

    // The members of one camera's recordings for the terminal service.
    struct CameraOrder
    {
        QuorlVideo video;
        bool &pending;
        bool &starting;
        QString &recordedPath;
        const char *recordCommand;
        const char *successTag;
    };

    CameraOrder cameraOrder(Side side) const;
    std::optional<QJsonObject> waitForTerminal(Method method, const QString &below, int tries) const;
    // The upload's reply, or null when nothing was sent.
    QNetworkReply *postUpload(QNetworkAccessManager *manager, const QString &path) const;
    QuorlFtp createFtp(const QString &address) const;
};

// The terminal number: the hardware address of the first interface that is up, running and
// not the loopback, with "-" between the byte pairs; empty when there is none.
QString quorl_socket::getMacAddress()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &candidate : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = candidate.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack))
            return candidate.hardwareAddress().replace(QLatin1Char(':'), QLatin1Char('-'));
    }
    return {};
}

// Start, stop and heartbeat: each try waits up to 4 s in a local loop; a network error tries
// again, an answer or a try that runs out ends the tries. The last reply's body is the answer.
// Empty when no host is configured or the body is no JSON object.
std::optional<QJsonObject> quorl_socket::Uploads::waitForTerminal(Method method, const QString &below, int tries) const
{
    const QUrl url = terminalUrl(below);
    if (!url.isValid())
        return std::nullopt;
    QNetworkAccessManager manager;
    const QNetworkRequest request(url);
    // The library's own choice of boundary, kept for every try of a POST.
    const QByteArray boundary = QHttpMultiPart(QHttpMultiPart::FormDataType).boundary();
    QNetworkReply *reply = nullptr;
    for (int attempt = 0; attempt < tries; ++attempt) {
        QTimer timer;
        timer.setSingleShot(true);
        QEventLoop loop;
        reply = method == Method::Get ? manager.get(request) : postEmptyForm(manager, request, boundary);
        QThread::msleep(pauseMs);
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(tryWaitMs);
        loop.exec();
        if (timer.isActive())
            timer.stop();
        else
            disconnect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A reply still running reports no error either: a try that ran out ends the tries.
        if (reply->error() == QNetworkReply::NoError || attempt + 1 == tries)
            break;
        reply->deleteLater();
        QThread::msleep(pauseMs);
    }
    const std::optional<QJsonObject> answer = terminalAnswer(reply->readAll());
    reply->deleteLater();
    return answer;
}

quorl_socket::Uploads::CameraOrder quorl_socket::Uploads::cameraOrder(Side side) const
{
    if (side == Side::Primary)
        return {engine.priVideo,          engine.priUploadPending, engine.priUploadStarting,
                engine.recordedVideoPath, priRecordCommand,        "startUploadVideoPri_success:"};
    return {engine.subVideo,  engine.subUploadPending,       engine.subUploadStarting, engine.subRecordedVideoPath,
            subRecordCommand, "startUploadVideoSub_success:"};
}

// "startUploadVideoPri" / "startUploadVideoSub": opens an order handling and records the camera
// into a file named after the order. A second start of the camera while the first waits for the
// service is refused, and a page that closed during the wait gets no recording.
HandlerEnd quorl_socket::startUploadVideo(const Request &request)
{
    const Uploads::CameraOrder slot = Uploads{*this}.cameraOrder(request.side);
    if (!slot.video || slot.pending || slot.starting)
        return HandlerEnd::Finished;
    slot.starting = true;
    const int closesBefore = pageCloses;
    const std::optional<QJsonObject> answer = Uploads{*this}.waitForTerminal(
        Uploads::Method::Post, QStringLiteral("/startOrderHandle/") + getMacAddress(), startTries);
    slot.starting = false;
    if (!answer)
        return HandlerEnd::Finished;
    const bool opened = terminalAnswerSucceeded(*answer);
    if (pageCloses != closesBefore) {
        if (opened)
            stopUploadVideo();
        return HandlerEnd::Finished;
    }
    const QString orderId = terminalOrderId(*answer);
    if (!opened || orderId.isEmpty()) {
        stopUploadVideo();
        emit s_sendPrintInfo(QStringLiteral("uploadVideofiles_fail"));
        return HandlerEnd::Finished;
    }
    slot.pending = true;
    slot.recordedPath =
        QDir::toNativeSeparators(defaultSaveFolder() + QLatin1Char('/') + orderId + QStringLiteral(".mp4"));
    getFunctionTypes(QLatin1String(slot.recordCommand), slot.recordedPath, QStringLiteral("-1"), QString());
    emit s_sendPrintInfo(QLatin1String(slot.successTag) + slot.recordedPath);
    return HandlerEnd::Finished;
}

// After a camera's recording stopped: a recording made for an order goes to the service once,
// whether the stop or the page close gets there first. Its order stays pending until the upload
// is answered, and the heartbeat's wait lets the other one in.
void quorl_socket::uploadPendingRecording(Side side)
{
    const Uploads::CameraOrder order = Uploads{*this}.cameraOrder(side);
    const QString path = order.recordedPath;
    if (!order.pending || recordingsUploading.contains(path))
        return;
    recordingsUploading.append(path);
    UploadVideoXintiao();
    uploadVideofiles(path);
}

// After "savePhotoPriDev" saved and reported a still.
void quorl_socket::uploadSavedStill(const QString &path)
{
    if (!uploadEachStill)
        return;
    UploadVideoXintiao();
    uploadImagefiles(path);
}

// "uploadImagefiles": from now on until the page closes, every saved primary still is uploaded,
// beginning with one taken now.
HandlerEnd quorl_socket::startStillUploads(const Request &)
{
    uploadEachStill = true;
    onHtmlPhotoBtnClicked(QStringLiteral("primaryDev_"));
    getActionType(QLatin1String(savePriStillAction));
    return HandlerEnd::Finished;
}

void quorl_socket::uploadVideofiles(QString path)
{
    if (!Uploads{*this}.postUpload(videoUploadManager, path))
        recordingsUploading.removeOne(path);
}

void quorl_socket::uploadImagefiles(QString path)
{
    Uploads{*this}.postUpload(imageUploadManager, path);
}

// Each upload has its own form, owned by its reply, so that uploads in flight never share one.
QNetworkReply *quorl_socket::Uploads::postUpload(QNetworkAccessManager *manager, const QString &path) const
{
    if (!isRegularFile(path) || !manager)
        return nullptr;
    const QUrl url = terminalUrl(QStringLiteral("/upload"));
    auto file = std::make_unique<QFile>(path);
    if (!url.isValid() || !file->open(QIODevice::ReadOnly))
        return nullptr;
    auto form = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    const QByteArray photo = path.contains(QLatin1String("mp4")) ? "0" : "1";
    form->append(formPart(R"(form-data; name="photo")", photo));
    form->append(formPart(R"(form-data; name="terminalNo")", engine.getMacAddress().toLatin1()));
    QHttpPart filePart;
    filePart.setRawHeader("Content-Disposition", "form-data; name=\"file\";filename=" + path.toUtf8());
    filePart.setBodyDevice(file.get());
    file.release()->setParent(form.get());
    form->append(filePart);
    QNetworkReply *reply = manager->post(QNetworkRequest(url), form.get());
    form.release()->setParent(reply);
    reply->setProperty(uploadedPathProperty, path);
    QThread::msleep(afterUploadPauseMs);
    return reply;
}

void quorl_socket::oneProcessFinished(QNetworkReply *reply)
{
    const std::optional<QJsonObject> answer = terminalAnswer(reply->readAll());
    const QString path = reply->property(uploadedPathProperty).toString();
    reply->deleteLater();
    recordingsUploading.removeOne(path);
    if (!answer)
        return;
    if (!terminalAnswerSucceeded(*answer)) {
        emit s_sendPrintInfo(QStringLiteral("uploadVideofiles_fail"));
        return;
    }
    // Only the cameras that recorded into this file are done.
    if (path == recordedVideoPath)
        priUploadPending = false;
    if (path == subRecordedVideoPath)
        subUploadPending = false;
    stopUploadVideo();
    emit s_sendPrintInfo(QStringLiteral("uploadVideofiles_success"));
}

void quorl_socket::oneProcessFinished2(QNetworkReply *reply)
{
    const std::optional<QJsonObject> answer = terminalAnswer(reply->readAll());
    reply->deleteLater();
    if (answer)
        emit s_sendPrintInfo(terminalAnswerSucceeded(*answer) ? QStringLiteral("uploadImagefiles_success")
                                                              : QStringLiteral("uploadImagefiles_fail"));
}

void quorl_socket::stopUploadVideo()
{
    const std::optional<QJsonObject> answer = Uploads{*this}.waitForTerminal(
        Uploads::Method::Post, QStringLiteral("/stopOrderHandle/") + getMacAddress(), stopTries);
    if (answer && terminalAnswerSucceeded(*answer)) {
        priUploadPending = false;
        subUploadPending = false;
    }
}

void quorl_socket::UploadVideoXintiao()
{
    Uploads{*this}.waitForTerminal(Uploads::Method::Get, QStringLiteral("/ping/") + getMacAddress(), heartbeatTries);
}

// The camera library's own HTTP and FTP sessions; addresses and paths go as the page gave them.
HandlerEnd quorl_socket::httpUpload(const Request &request)
{
    QuorlHttp http = QuorlGlobal_CreateHttp(libraryText(request.type2));
    if (!http) {
        emit s_sendPrintInfo(QStringLiteral("httpUpload_createHttpFail!"));
        return HandlerEnd::ReturnedEarly;
    }
    const bool sent =
        isSafeToOpen(request.type3)
        && QuorlHttp_UploadImageFile(http, libraryText(request.type3), libraryText(request.type4), 0, this);
    emit s_sendPrintInfo(sent ? QStringLiteral("httpUpload_success") : QStringLiteral("httpUpload_fail"));
    QuorlHttp_Release(http);
    return HandlerEnd::Finished;
}

// The library's FTP session for the page's address; the page hears when it cannot be made.
QuorlFtp quorl_socket::Uploads::createFtp(const QString &address) const
{
    QuorlFtp ftp = QuorlGlobal_CreateFtp(libraryText(address));
    if (!ftp)
        emit engine.s_sendPrintInfo(QStringLiteral("ftpUpload_createFtpFail!"));
    return ftp;
}

HandlerEnd quorl_socket::ftpUpload(const Request &request)
{
    QuorlFtp ftp = Uploads{*this}.createFtp(request.type2);
    if (!ftp)
        return HandlerEnd::ReturnedEarly;
    if (!isRegularFile(request.type3)) {
        emit s_sendPrintInfo(QStringLiteral("ftpUpload_notExists"));
        QuorlFtp_Release(ftp);
        return HandlerEnd::Finished;
    }
    const bool sent = QuorlFtp_Upload(ftp, 0, libraryText(request.type3), libraryText(request.type4), 0, this);
    emit s_sendPrintInfo(sent ? QStringLiteral("ftpUpload_success!") : QStringLiteral("ftpUpload_fail!"));
    QuorlFtp_Release(ftp);
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::createFTPDir(const Request &request)
{
    QuorlFtp ftp = Uploads{*this}.createFtp(request.type2);
    if (!ftp)
        return HandlerEnd::ReturnedEarly;
    const bool made = QuorlFtp_CreateDir(ftp, libraryText(request.type3));
    emit s_sendPrintInfo(made ? QStringLiteral("createFTPDir_success!") : QStringLiteral("createFTPDir!"));
    QuorlFtp_Release(ftp);
    return HandlerEnd::Finished;
}
