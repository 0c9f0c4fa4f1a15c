#include "quorl_socket.h"
#include "quorlDll.h"

#include "configvalues.h"
#include "customthread.h"
#include "enginelog.h"
#include "jxr.h"
#include "setting.h"
#include "ui_quorl_socket.h"
#include "viewtexts.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <initializer_list>

namespace {

constexpr int closeDelayMs = 15000;

// Releases the handles that are set, in the given order, and nulls each at once.
template <typename Handle>
void releaseEach(std::initializer_list<Handle *> handles, int (*release)(Handle))
{
    for (Handle *handle : handles) {
        if (*handle) {
            release(*handle);
            *handle = nullptr;
        }
    }
}

}  // namespace

struct quorl_socket::LifeCycle
{
    quorl_socket &engine;

    void releaseDevicesViewsAndImages() const
    {
        releaseEach({&engine.subDevice, &engine.priDevice, &engine.irDevice}, QuorlDevice_Release);
        releaseEach({&engine.priView, &engine.subView, &engine.irView}, QuorlView_Release);
        releaseEach({&engine.priImage, &engine.subImage, &engine.idCardImage}, QuorlImage_Release);
    }

    // The per-page state both release paths clear alike; each path clears its others beside the call.
    void resetPageFlags() const
    {
        engine.blendStep = 0;
        engine.idDiscernRunning = false;
        engine.readerRunning = false;
        engine.magCardRunning = false;
        engine.delBkColorStill = false;
        engine.priRecordPending = false;
        engine.subRecordPending = false;
        engine.deskewPending = false;
        engine.priUploadPending = false;
        engine.subUploadPending = false;
    }
};

quorl_socket::quorl_socket(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::quorl_socketClass>())
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("photograph"));

    settingWgt = new setting;
    closeTimer = new QTimer(this);
    // A coarse timer may fire up to 5 % early; the page is promised its 15 s.
    closeTimer->setTimerType(Qt::PreciseTimer);
    connect(closeTimer, &QTimer::timeout, this, &quorl_socket::on_timerout);
    videoUploadManager = new QNetworkAccessManager(this);
    imageUploadManager = new QNetworkAccessManager(this);
    connect(videoUploadManager, &QNetworkAccessManager::finished, this, &quorl_socket::oneProcessFinished);
    connect(imageUploadManager, &QNetworkAccessManager::finished, this, &quorl_socket::oneProcessFinished2);

    creatSystemTray();

    if (QuorlGlobal_InitDevs(0, this)) {
        qDebug() << "QuorlGlobal_InitDevs:success";
        devsInited = true;
        if (QuorlGlobal_InitFaceDetect()) {
            faceDetectInited = true;
            ENGINE_LOG << "QuorlGlobal_InitFaceDetect:success";
        } else {
            ENGINE_LOG << "QuorlGlobal_InitFaceDetect:fail";
        }
    } else {
        ENGINE_LOG << "QuorlGlobal_InitDevs:fail";
    }

    if (configValue(g_isAutoStart).isEmpty()) {
        appSelf_starting(true);
        setConfigValue(g_isAutoStart, QStringLiteral("true"));
    }
}

quorl_socket::~quorl_socket()
{
    delete videoUploadManager;
    videoUploadManager = nullptr;
    delete imageUploadManager;
    imageUploadManager = nullptr;

    closeTimer->stop();
    delete closeTimer;
    closeTimer = nullptr;

    stopRatingWindow();

    stopHidButtons();
    stopMotionDetection();
    // The fingerprint reader calls back into the engine from its own thread.
    stopBiokey();

    // A recording pending upload is not sent from here: the event loop has ended, so no call
    // could wait for the terminal service, and the upload managers are gone.
    stopRecording(priVideoCap);
    stopRecording(subVideoCap);

    stopPreview(priThread);
    stopPreview(subThread);
    releaseVideo(priVideo, priView, pageClosedText);
    releaseVideo(subVideo, subView, pageClosedText);
    releaseVideo(irVideo, irView, pageClosedText);
    deleteStoppedPreviews();

    LifeCycle{*this}.releaseDevicesViewsAndImages();

    delete settingWgt;
    settingWgt = nullptr;

    devNameMap.clear();
    priModelList.clear();
    priResolutionList.clear();
    subModelList.clear();
    subResolutionList.clear();
    devNameList.clear();
    toggleMap.clear();
    htmlMode.clear();

    deinitIdCard();
    stopCardReader();
    deinitMagneticCard();
    stopOcr();

    // PDF and file jobs call the camera library: they end before it does.
    stopFileJobs();

    QuorlGlobal_DeinitFaceDetect();
    QuorlGlobal_DeinitDevs();
    ENGINE_LOG << "QuorlGlobal_DeinitDevs";
}

// A page that goes away without "closeSignal" (a closed tab, a crash) would keep
// the cameras open for ever: the last page's connection ending closes the page the
// same way, unless its "closeSignal" already started the close delay.
void quorl_socket::lastPageDisconnected()
{
    ENGINE_LOG << "lastPageDisconnected";
    if (!closeTimer->isActive())
        pageClosing(Request{});
    ENGINE_LOG << "lastPageDisconnected:done";
}

HandlerEnd quorl_socket::pageClosing(const Request &)
{
    stopMotionDetection();
    stopHidButtons();
    stopRatingWindow();

    ++pageCloses;
    stopRecording(priVideoCap);
    uploadPendingRecording(Side::Primary);
    stopRecording(subVideoCap);
    uploadPendingRecording(Side::Secondary);

    toggleMap.clear();
    pdfImageList.clear();

    stopIdCardDiscern();
    stopCardReader();
    stopMagneticReader();

    LifeCycle{*this}.resetPageFlags();
    uploadEachStill = false;

    stopBiokey();
    stopOcr();

    closeTimer->stop();
    closeTimer->start(closeDelayMs);
    return HandlerEnd::Finished;
}

void quorl_socket::on_timerout()
{
    ENGINE_LOG << "on_timerout:start";

    stopBiokey();
    stopRecording(priVideoCap);
    stopHidButtons();
    stopRecording(subVideoCap);
    stopMotionDetection();

    stopPreview(priThread);
    stopPreview(subThread);
    releaseVideo(priVideo, priView, pageClosedText);
    releaseVideo(subVideo, subView, pageClosedText);
    if (irVideo) {
        QuorlGlobal_StopDetectFaceLive();
        releaseVideo(irVideo, irView, irClosedText);
    }

    LifeCycle{*this}.releaseDevicesViewsAndImages();

    devNameList.clear();
    devNameMap.clear();
    priModelList.clear();
    priResolutionList.clear();
    subModelList.clear();
    subResolutionList.clear();
    toggleMap.clear();
    pdfImageList.clear();

    stopIdCardDiscern();
    stopCardReader();
    stopMagneticReader();

    LifeCycle{*this}.resetPageFlags();
    irDevIndex = -1;
    priDefaultResIndex = 0;

    stopOcr();
    closeTimer->stop();
    ENGINE_LOG << ":done";
}
