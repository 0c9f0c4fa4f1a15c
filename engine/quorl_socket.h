#pragma once

#include "dispatchtable.h"
#include "quorlDll.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QJsonObject>
#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class QMenu;
class QNetworkAccessManager;
class QNetworkReply;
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

public slots:
    void htmlLoaded(QString mode);
    void getActionType(QString str);
    void changeStatus(QString status);
    void onHtmlPhotoBtnClicked(QString name);
    void getFunctionTypes(QString type, QString type2, QString type3, QString type4);
    void appSelf_starting(bool on);
    void appSelfSatrt();
    void appSelfstart_end();
    void on_exitAppAction();
    void on_timerout();
    void oneProcessFinished(QNetworkReply *reply);
    void oneProcessFinished2(QNetworkReply *reply);
    void uploadVideofiles(QString path);
    void uploadImagefiles(QString path);
    void stopUploadVideo();
    void UploadVideoXintiao();

private:
    struct CommandArgs
    {
        QString type;
        QString type2;
        QString type3;
        QString type4;
    };
    using ActionHandler = HandlerEnd (quorl_socket::*)(const QString &action);
    using CommandHandler = HandlerEnd (quorl_socket::*)(const CommandArgs &args);

    void flipToggle(const QString &name);
    HandlerEnd replyVersion(const QString &action);

    // life cycle and release paths
    void creatSystemTray();
    HandlerEnd pageClosing(const QString &action);
    void stopMotionDetection();
    void stopHidButtons();
    void stopRecording(QuorlVideoCap &capture);
    void stopIdCardDiscern();
    void stopCardReader();
    void stopBiokey();
    void stopOcr();
    void stopPreview(customThread *&thread);
    void waitForStoppedPreviews();
    void deleteStoppedPreviews();
    void releaseVideo(QuorlVideo &video, QuorlView view, const char16_t *closingText);
    void releaseDevicesViewsAndImages();

    // cameras, page load and live preview
    enum class Side { Primary, Secondary };
    // The members of one camera side, so that both sides share one code path.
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
    CameraSlot cameraSlot(Side side);
    void initFaceDetectForPage(const QString &mode);
    void createCameraViews();
    bool switchSingleModeCamera(const QString &mode);
    bool listNewCameras(const QString &mode, int count);
    void replaySingleLayout(bool opened);
    void replayTwoLayout(bool opened);
    void replayTwoLayoutSide(Side side, bool opened);
    void replyLists(Side side);
    void replyEach(const QString &tag, const QStringList &entries);
    void getPriModel(int index);
    void getSubModel(int index);
    int openCamera(Side side, int index);
    void getPriResolution(int subtype);
    void getSubResolution(int subtype);
    int otherCameraIndex(const QString &name, int openIndex) const;
    bool changePrimary(const QString &value);
    void changeSecondary(const QString &value);
    void showPriVideo(int subtype, int resolutionIndex);
    void showSubVideo(int subtype, int resolutionIndex);
    bool openVideo(Side side, int subtype, int resolutionIndex, QuorlVideoCallback arrival, void *arrivalUser);
    void closePriVideo();
    void closeSubVideo();
    void closeVideo(Side side, const char16_t *closingText = nullptr);
    void stopSideRecording(const CameraSlot &slot);
    void closeIRVideo();
    void closeCamera(Side side);
    void sendPriVideoData();
    void sendSubVideoData();
    customThread *startPreview(customThread *&thread, QuorlVideo video, QuorlView view);
    void openIRDev();
    bool openIRVideo();
    void stopLivenessWatching(QuorlVideo video);
    HandlerEnd closePriVideoAction(const QString &action);
    HandlerEnd closeSubVideoAction(const QString &action);
    HandlerEnd startDetectFaceScan(const QString &action);
    HandlerEnd stopDetectFaceScan(const QString &action);
    HandlerEnd startLive(const QString &action);
    HandlerEnd stopLive(const QString &action);

    // stills and capture settings
    bool takeStill(QuorlVideo video, QuorlView view, QuorlImage &still);
    void applyStillSettings(QuorlImage image);
    HandlerEnd saveStill(QuorlImage still, QString *savedPath = nullptr);
    HandlerEnd savePhotoPriDev(const QString &action);
    HandlerEnd savePhotoSubDev(const QString &action);
    HandlerEnd delBkColor(const QString &action);
    HandlerEnd delBkColorOff(const QString &action);
    HandlerEnd setImageProperty(const CommandArgs &args);
    HandlerEnd setDeskew(const QString &action);
    HandlerEnd setDeskewOff(const QString &action);
    HandlerEnd switchVideoFilter(const QString &action);
    HandlerEnd rotateLeft(const QString &action);
    HandlerEnd rotateRight(const QString &action);
    HandlerEnd showProperty(const QString &action);
    HandlerEnd changeToA4(const QString &action);
    HandlerEnd changeToA3(const QString &action);
    HandlerEnd setCameraControl(const CommandArgs &args);
    HandlerEnd setScanSize(const QString &action);
    HandlerEnd setScanSizePri(const CommandArgs &args);
    HandlerEnd setScanSizeSub(const CommandArgs &args);
    bool primaryHasSecondaryTypeVideo();

    // recording
    struct RecordingSlot;
    RecordingSlot recordingSlot(Side side);
    HandlerEnd priRecord(const CommandArgs &args);
    HandlerEnd subRecord(const CommandArgs &args);
    HandlerEnd startRecording(Side side, const CommandArgs &args);
    HandlerEnd doubleRecording(const CommandArgs &args);
    void replaceRecording(QuorlVideoCap &capture);
    HandlerEnd stopPriRecord(const QString &action);
    HandlerEnd stopSubRecord(const QString &action);
    void endRecordingsUsing(QuorlVideo video);

    // terminal service and uploads (quorl_socket_uploads.cpp)
    enum class TerminalMethod { Get, Post };
    struct UploadSlot;
    UploadSlot uploadSlot(Side side);
    QString getMacAddress();
    std::optional<QJsonObject> waitForTerminal(TerminalMethod method, const QString &below, int tries);
    HandlerEnd startUploadVideoPri(const QString &action);
    HandlerEnd startUploadVideoSub(const QString &action);
    void startUploadVideo(Side side);
    void uploadPendingRecording(Side side);
    void uploadSavedStill(const QString &path);
    HandlerEnd uploadImagefilesAction(const QString &action);
    void postUpload(QNetworkAccessManager *manager, const QString &path);
    HandlerEnd httpUpload(const CommandArgs &args);
    HandlerEnd ftpUpload(const CommandArgs &args);
    HandlerEnd createFTPDir(const CommandArgs &args);

    std::unique_ptr<Ui::quorl_socketClass> ui;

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
    // The visible video the liveness detection watches while it runs.
    QuorlVideo liveVideo = nullptr;
    customThread *priThread = nullptr;
    customThread *subThread = nullptr;
    // Preview threads told to stop that may still grab from their video.
    QList<QPointer<customThread>> stoppingPreviews;
    QuorlImage priImage = nullptr;
    QuorlImage subImage = nullptr;
    QuorlImage idCardImage = nullptr;

    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *trayMenu = nullptr;
    QAction *showAction = nullptr;
    QAction *exitAction = nullptr;
    QAction *autoStartAction = nullptr;
    QAction *cancelAutoStartAction = nullptr;

    int priSubtype = 0;
    int subSubtype = 0;
    QStringList devNameList;
    QMap<int, QString> devNameMap;
    QStringList priModelList;
    QStringList subModelList;
    QStringList priResolutionList;
    QStringList subResolutionList;
    QString htmlMode;
    QMap<QString, bool> toggleMap;
    setting *settingWgt = nullptr;
    shouxiepingWgt *pingjiaWgt = nullptr;
    QStringList pdfImageList;
    QPointer<blendPDFThread> pdfThread;
    QPointer<getFileBase64Thread> base64Thread;
    int ocrProgress = 0;
    int blendStep = 0;
    bool devsInited = false;
    bool faceDetectInited = false;
    bool biokeyInited = false;
    bool idDiscernRunning = false;
    bool readerRunning = false;
    bool magCardRunning = false;
    bool ocrInited = false;
    bool delBkColorStill = false;
    bool moveDetectOn = false;
    bool hidInited = false;
    int priDevIndex = -1;
    int subDevIndex = -1;
    int irDevIndex = -1;
    int fontSize = 60;
    int photoDpi = -1;
    int qualitySelector = 0;
    int photoFlags = 512;
    int priDefaultResIndex = 0;
    bool priRecordPending = false;
    bool subRecordPending = false;
    QString priRecordPath;
    QString subRecordPath;
    // The videos each side's capture was given; it ends before any of them is released.
    QList<QuorlVideo> priVideoCapSources;
    QList<QuorlVideo> subVideoCapSources;
    bool deskewPending = false;
    QTimer *closeTimer = nullptr;
    QNetworkAccessManager *videoUploadManager = nullptr;
    QNetworkAccessManager *imageUploadManager = nullptr;
    bool priUploadPending = false;
    bool subUploadPending = false;
    bool uploadEachStill = false;
    // The file each camera last recorded for an order; a stop uploads its own camera's file.
    QString recordedVideoPath;
    QString subRecordedVideoPath;
    // A start waits for the service in a local loop; a second start of the camera is refused.
    bool priUploadStarting = false;
    bool subUploadStarting = false;
    // Counts page closes, so that a start that waited across one is not carried out.
    int pageCloses = 0;
};
