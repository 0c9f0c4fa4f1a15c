#pragma once

#include "dispatchtable.h"
#include "quorlDllTypes.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QNetworkAccessManager;
class QNetworkReply;
class QThread;
class QTimer;
class blendPDFThread;
class customThread;
class getFileBase64Thread;
class setting;
class shouxiepingWgt;

namespace Ui {
class quorl_socketClass;
}

// The device command engine: holds every camera, reader and worker of the
// service and carries out the page's actions and commands. Never shown at start.
//
// Where things live: quorl_socket.cpp holds construction, the page-close path and
// the release paths; quorl_socket_dispatch.cpp the page's names and their
// handlers; every other block below lives in the quorl_socket_<concern>.cpp its
// comment names. A member used by one concern sits in that concern's block (the
// release paths in quorl_socket.cpp may reset it too); the members several
// concerns share come last, each with a word on who.
//
// Adding a handler: write `HandlerEnd name(const Request &request)` in its
// concern's file, declare it in that concern's block, and set it in the name's
// row of the action or command table in quorl_socket_dispatch.cpp (a name that is
// matched and does nothing has a row without a handler). A primary/secondary pair is one handler
// whose two rows name the side. A new concern gets its own file and block.
// Helpers only the concern uses go into its nested struct, defined in its file
// only; helpers that need no engine state go into the file's anonymous
// namespace, or into a file of their own when they are pure logic worth testing
// in-process (pairargument, logsafety). A concern that holds a device or a
// worker declares one stop* helper in its block and calls it from the release
// paths in quorl_socket.cpp, where the order is deliberate.
class quorl_socket : public QWidget
{
    Q_OBJECT

public:
    explicit quorl_socket(QWidget *parent = nullptr);
    ~quorl_socket() override;

signals:
    void s_sendPrintInfo(QString info);
    void s_sendPriData(QString data);
    void s_sendSubData(QString data);
    void s_sendPriPhotoData(QString data);
    void s_sendSubPhotoData(QString data);

    // ---- The page's names and their handlers (quorl_socket_dispatch.cpp)
public slots:
    void getActionType(QString str);
    void getFunctionTypes(QString type, QString type2, QString type3, QString type4);

private:
    enum class Side { Primary, Secondary };
    // A page request as its handler gets it: an action fills only `name`, a
    // command all four texts; `side` comes from the matched row.
    struct Request
    {
        QString name;
        QString type2;
        QString type3;
        QString type4;
        Side side;
    };
    using Handler = HandlerEnd (quorl_socket::*)(const Request &request);
    struct DispatchRow
    {
        const char *name;
        MatchKind match;
        Handler handler;  // none: the name is matched and has no effect
        Side side = Side::Primary;
    };
    struct Dispatch;
    HandlerEnd replyVersion(const Request &request);

    // ---- Life cycle and release paths (quorl_socket.cpp)
public slots:
    void on_timerout();
    // The last page's connection has ended (main connects the transport's wrapper).
    void lastPageDisconnected();

private:
    struct LifeCycle;
    HandlerEnd pageClosing(const Request &request);

    // ---- ID card reading (quorl_socket_idcard.cpp)
private:
    struct IdCard;
    HandlerEnd startIdCard(const Request &request);
    HandlerEnd stopIdCard(const Request &request);
    HandlerEnd singleReadIdCard(const Request &request);
    HandlerEnd singleReadIdCard2(const Request &request);
    HandlerEnd getIdcardImage(const Request &request);
    // Also the face comparison's source of an ID photo when none is stored.
    void readIdCardInfo();
    void readIdCardInfo2();
    void stopIdCardDiscern();
    void deinitIdCard();

    // ---- IC and social-security cards (quorl_socket_iccard.cpp)
private:
    struct IcCard;
    HandlerEnd startIcCard(const Request &request);
    HandlerEnd stopIcCard(const Request &request);
    HandlerEnd singleReadIcCard(const Request &request);
    void readIcCardInfo();
    void stopCardReader();

    // ---- Magnetic stripe cards (quorl_socket_magcard.cpp)
private:
    struct MagCard;
    HandlerEnd startMagCard(const Request &request);
    HandlerEnd stopMagCard(const Request &request);
    void stopMagneticReader();
    void deinitMagneticCard();

    bool magCardRunning = false;

    // ---- Barcodes from the primary camera (quorl_socket_barcode.cpp)
private:
    HandlerEnd singleReadBarcode(const Request &request);
    void readBarcodeInfo();

    // ---- Page load and device enumeration (quorl_socket_pageload.cpp)
public slots:
    void htmlLoaded(QString mode);

private:
    struct PageLoad;

    QString htmlMode;
    QStringList devNameList;
    bool devsInited = false;

    // ---- Camera devices, media types and resolutions (quorl_socket_devices.cpp)
public slots:
    void changeStatus(QString status);

private:
    struct CameraDevices;
    void getPriModel(int index);
    void getSubModel(int index);
    void getPriResolution(int subtype);
    void getSubResolution(int subtype);

    int priDefaultResIndex = 0;

    // ---- Video, live preview and the liveness video (quorl_socket_video.cpp)
private:
    // The members of one camera side, so that both sides share one code path;
    // the camera concerns all reach a side through it.
    struct CameraSlot
    {
        QuorlDevice &device;
        QuorlVideo &video;
        QuorlView &view;
        customThread *&thread;
        QuorlVideoCap &capture;
        QStringList &models;
        QStringList &resolutions;
        int &devIndex;
        int &subtype;
        const char *tag;
        const char *stopRecordReply;
    };
    struct Video;
    CameraSlot cameraSlot(Side side);
    void showPriVideo(int subtype, int resolutionIndex);
    void showSubVideo(int subtype, int resolutionIndex);
    void closePriVideo();
    void closeSubVideo();
    void closeIRVideo();
    void sendPriVideoData();
    void sendSubVideoData();
    void openIRDev();
    // Shared by "startLive" and the liveness check: see its definition.
    bool openIRVideo();
    HandlerEnd closeVideoAction(const Request &request);
    HandlerEnd startDetectFaceScan(const Request &request);
    HandlerEnd stopDetectFaceScan(const Request &request);
    HandlerEnd startLive(const Request &request);
    HandlerEnd stopLive(const Request &request);
    void stopPreview(customThread *&thread);
    void deleteStoppedPreviews();
    void releaseVideo(QuorlVideo &video, QuorlView view, const char16_t *closingText);

    customThread *priThread = nullptr;
    customThread *subThread = nullptr;
    // Preview threads told to stop that may still grab from their video.
    QList<QPointer<customThread>> stoppingPreviews;
    // The visible video the liveness detection watches while it runs.
    QuorlVideo liveVideo = nullptr;

    // ---- Fingerprint (quorl_socket_biokey.cpp)
private:
    struct Biokey;
    HandlerEnd initBiokey(const Request &request);
    HandlerEnd deinitBiokey(const Request &request);
    HandlerEnd getBiokeyFeature(const Request &request);
    HandlerEnd getBiokeyTemplate(const Request &request);
    HandlerEnd stopBiokeyFeature(const Request &request);
    HandlerEnd stopBiokeyTemplate(const Request &request);
    HandlerEnd biokeyVerify(const Request &request);
    void stopBiokey();

    bool biokeyInited = false;

    // ---- Face comparison (quorl_socket_face.cpp)
private:
    HandlerEnd vlBaseImageMatching(const Request &request);
    struct FaceCompare;
    HandlerEnd verifyFaceDetect(const Request &request);
    HandlerEnd imageBase64Matching(const Request &request);
    HandlerEnd zkidrOnlineFace(const Request &request);
    HandlerEnd imageMatching(const Request &request);

    // ---- Liveness check of a visible and an infrared frame (quorl_socket_liveness.cpp)
private:
    struct Liveness;
    HandlerEnd detectFaceLive(const Request &request);

    // ---- Stills and capture settings (quorl_socket_stills.cpp)
public slots:
    void onHtmlPhotoBtnClicked(QString name);

private:
    struct Stills;
    // The page's DPI and one-shot quality choice, for every still that takes them.
    void applyStillSettings(QuorlImage image);
    // Makes the frame the primary still (releasing the one held) and sends it to the page.
    void replacePriStill(QuorlImage frame);
    HandlerEnd savePhoto(const Request &request);
    HandlerEnd delBkColor(const Request &request);
    HandlerEnd delBkColorOff(const Request &request);
    HandlerEnd setImageProperty(const Request &request);

    bool delBkColorStill = false;
    int photoDpi = -1;
    int qualitySelector = 0;

    // ---- Image composition (quorl_socket_composition.cpp)
private:
    struct Composition;
    HandlerEnd imageBothBlend(const Request &request);
    HandlerEnd imageBlend(const Request &request);
    HandlerEnd liftSizeBlend(const Request &request);
    HandlerEnd imageWhiten(const Request &request);
    HandlerEnd bookFlat(const Request &request);

    int blendStep = 0;

    // ---- Date and text overlays on videos and stills (quorl_socket_overlays.cpp)
private:
    struct Overlays;
    HandlerEnd switchSideDate(const Request &request);
    HandlerEnd switchSideWord(const Request &request);
    HandlerEnd switchBothDates(const Request &request);
    HandlerEnd switchBothWords(const Request &request);
    HandlerEnd setTextPhoto(const Request &request);
    HandlerEnd setFontProperty(const Request &request);

    int fontSize = 60;

    // ---- Motion detection and the HID buttons (quorl_socket_motion.cpp)
private:
    struct Motion;
    HandlerEnd setMoveDetect(const Request &request);
    HandlerEnd setMoveDetectOff(const Request &request);
    HandlerEnd startHidDev(const Request &request);
    HandlerEnd stopHidDev(const Request &request);
    void stopMotionDetection();
    void stopHidButtons();

    bool moveDetectOn = false;
    bool hidInited = false;
    // The primary video generation detection was switched on for (see priVideoGeneration).
    quint64 moveDetectGeneration = 0;

    // ---- Signature control (quorl_socket_signature.cpp)
private:
    struct Signature;
    HandlerEnd showSignature(const Request &request);

    // A signature is being collected; the control's local event loop is running.
    bool signatureRunning = false;

    // ---- Deskew, filters and rotation of the primary video (quorl_socket_videoeffects.cpp)
private:
    void enableDeskew();
    HandlerEnd setDeskew(const Request &request);
    HandlerEnd setDeskewOff(const Request &request);
    HandlerEnd switchVideoFilter(const Request &request);
    HandlerEnd rotateLeft(const Request &request);
    HandlerEnd rotateRight(const Request &request);

    // ---- Camera property page and controls (quorl_socket_cameracontrols.cpp)
private:
    HandlerEnd showProperty(const Request &request);
    HandlerEnd changeToA4(const Request &request);
    HandlerEnd changeToA3(const Request &request);
    HandlerEnd setCameraControl(const Request &request);

    // ---- Scan area selection (quorl_socket_scanarea.cpp)
private:
    struct ScanArea;
    HandlerEnd setScanSize(const Request &request);
    HandlerEnd setScanSizePri(const Request &request);
    HandlerEnd setScanSizeSub(const Request &request);

    // ---- OCR and template OCR (quorl_socket_ocr.cpp)
private:
    struct Ocr;
    HandlerEnd discernOcr(const Request &request);
    HandlerEnd recogniseImageFile(const Request &request);
    HandlerEnd discernOcrTemplate(const Request &request);
    void stopOcr();

    bool ocrInited = false;
    // Written by the OCR callback on the library's thread as well.
    std::atomic<int> ocrProgress{0};

    // ---- Recording (quorl_socket_recording.cpp)
private:
    struct RecordingSlot;
    HandlerEnd startRecording(const Request &request);
    HandlerEnd doubleRecording(const Request &request);
    HandlerEnd stopRecord(const Request &request);
    void stopRecording(QuorlVideoCap &capture);
    void stopSideRecording(const CameraSlot &slot);
    void endRecordingsUsing(QuorlVideo video);

    // The videos each side's capture was given; it ends before any of them is released.
    QList<QuorlVideo> priVideoCapSources;
    QList<QuorlVideo> subVideoCapSources;

    // ---- Terminal-service client and uploads (quorl_socket_uploads.cpp)
public slots:
    void oneProcessFinished(QNetworkReply *reply);
    void oneProcessFinished2(QNetworkReply *reply);
    void uploadVideofiles(QString path);
    void uploadImagefiles(QString path);
    void stopUploadVideo();
    void UploadVideoXintiao();

private:
    struct Uploads;
    QString getMacAddress();
    HandlerEnd startUploadVideo(const Request &request);
    HandlerEnd startStillUploads(const Request &request);
    // The pending-upload step after a camera's recording stopped, and the still-upload step
    // after a primary still was saved.
    void uploadPendingRecording(Side side);
    void uploadSavedStill(const QString &path);
    HandlerEnd httpUpload(const Request &request);
    HandlerEnd ftpUpload(const Request &request);
    HandlerEnd createFTPDir(const Request &request);

    QNetworkAccessManager *videoUploadManager = nullptr;
    QNetworkAccessManager *imageUploadManager = nullptr;
    bool priUploadPending = false;
    bool subUploadPending = false;
    bool uploadEachStill = false;
    // The file each camera last recorded for an order; a stop uploads its own camera's file.
    // Each upload's form belongs to its reply, so there is no form member.
    QString recordedVideoPath;
    QString subRecordedVideoPath;
    // A start waits for the service in a local loop; a second start of the camera is refused.
    bool priUploadStarting = false;
    bool subUploadStarting = false;
    // The order recordings being uploaded, from the heartbeat until the upload is answered: a
    // page close or a second stop meanwhile must not send one of them again.
    QStringList recordingsUploading;
    // Counts page closes, so that a start that waited across one is not carried out.
    int pageCloses = 0;

    // ---- PDF composition and base64 file transfer (quorl_socket_filetransfer.cpp)
private:
    struct FileTransfer;
    HandlerEnd sendPdfImagePath(const Request &request);
    HandlerEnd composePdf(const Request &request);
    HandlerEnd getFileBase64(const Request &request);
    HandlerEnd deleteFile(const Request &request);
    // Ends every job and waits, bounded, for the running one: jobs call the camera library.
    void stopFileJobs();

    QStringList pdfImageList;
    QPointer<blendPDFThread> pdfThread;
    QPointer<getFileBase64Thread> base64Thread;
    // PDF and file jobs in request order, owned here until they end; the first one runs.
    QList<QThread *> fileJobs;

    // ---- Tray menu, start-at-login and exit (quorl_socket_tray.cpp)
public slots:
    void onBtnsClicked();
    void iconIsActived(QSystemTrayIcon::ActivationReason reason);
    void appSelf_starting(bool on);
    void appSelfSatrt();
    void appSelfstart_end();
    void on_exitAppAction();

private:
    void creatSystemTray();

    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *trayMenu = nullptr;
    QAction *showAction = nullptr;
    QAction *exitAction = nullptr;
    QAction *autoStartAction = nullptr;
    QAction *cancelAutoStartAction = nullptr;
    setting *settingWgt = nullptr;

    // ---- The customer's rating window on the second screen (quorl_socket_rating.cpp)
private:
    HandlerEnd showPingjiaWgt(const Request &request);
    HandlerEnd hidePingjiaWgt(const Request &request);
    void stopRatingWindow();

    shouxiepingWgt *pingjiaWgt = nullptr;

    // ---- The members several concerns share
private:
    // The form: page load and video.
    std::unique_ptr<Ui::quorl_socketClass> ui;

    // The camera handles and lists of both sides and the infrared camera: opened by page load,
    // devices and video, used by every concern that works on a picture; CameraSlot reaches a side.
    QuorlDevice priDevice = nullptr;
    QuorlDevice subDevice = nullptr;
    QuorlDevice irDevice = nullptr;
    QuorlVideoCap priVideoCap = nullptr;
    QuorlVideoCap subVideoCap = nullptr;
    QuorlVideo priVideo = nullptr;
    QuorlVideo subVideo = nullptr;
    QuorlVideo irVideo = nullptr;
    QuorlView priView = nullptr;
    QuorlView subView = nullptr;
    QuorlView irView = nullptr;
    int priSubtype = 0;
    int subSubtype = 0;
    int priDevIndex = -1;
    int subDevIndex = -1;
    int irDevIndex = -1;
    QMap<int, QString> devNameMap;
    QStringList priModelList;
    QStringList subModelList;
    QStringList priResolutionList;
    QStringList subResolutionList;
    // Page load and video: face detection is started once and checked before a face preview.
    bool faceDetectInited = false;
    // Counts the primary videos opened (video): motion events are taken only for the one
    // detection was switched on for, even when a new video reuses its handle value.
    quint64 priVideoGeneration = 0;

    // The stills: taken by stills, worked on by composition, overlays, OCR, barcode and face.
    QuorlImage priImage = nullptr;
    QuorlImage subImage = nullptr;
    // ID card reading stores the card's image, face comparison compares it.
    QuorlImage idCardImage = nullptr;
    // idCardImage is the card's face photo, not a layout image of "getIdcardImage": only the
    // photo is compared with a face.
    bool idCardImageIsFacePhoto = false;
    // The still flags: set by stills, read by composition and overlays.
    int photoFlags = 512;

    // ID card and IC card reading share the card reader: each stops the other's run first.
    bool idDiscernRunning = false;
    bool readerRunning = false;

    // A recording asked for before its video was open (recording), started once it is (video).
    bool priRecordPending = false;
    bool subRecordPending = false;
    QString priRecordPath;
    QString subRecordPath;
    // A deskew asked for before the primary video was open (video effects), applied once it is (video).
    bool deskewPending = false;

    // Which names the page switched on: the dispatcher flips them, overlays and video effects read them.
    QMap<QString, bool> toggleMap;
    // Started by a page close (life cycle), stopped by a page load.
    QTimer *closeTimer = nullptr;
};
