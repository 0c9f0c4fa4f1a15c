#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>
#include <vector>

// The simulated counter: what is attached and what happens, read from the JSON file named by
// QUORL_RIG (format in platform/README.md).
namespace quorl::rig {

struct CameraControl
{
    int min = 0;
    int max = 100;
    int step = 10;
    int value = 50;
};

struct RigBarcode
{
    QString symbology;  // "qr", "code128", "ean13"
    QString text;
};

struct RigCamera
{
    QString name;
    int type = 1;
    quint32 color = 0;                      // 0xRRGGBB
    int subtypes = 0;                       // media type bits: 1 YUY2, 2 MJPG
    QMap<int, QVector<QSize>> resolutions;  // by media type code
    double fps = 15;
    std::optional<QRectF> face;  // fractions of the frame
    QMap<int, CameraControl> controls;
    QVector<RigBarcode> barcodes;  // drawn into every frame, left to right

    bool infrared() const { return type == 3 || type == 4; }
    QVector<QSize> resolutionsOf(int subtype) const { return resolutions.value(subtype); }
    CameraControl control(int property) const { return controls.value(property); }
};

struct RigCpuCard
{
    QString number;
    bool contactless = false;
};

struct RigSocialCard
{
    QString name;
    QString number;
};

struct RigIcCard
{
    std::optional<RigCpuCard> cpu;
    std::optional<RigSocialCard> social;
    QByteArray identity;  // compact JSON of the card: a change is a new card
};

struct RigLiveness
{
    int result = 1;
    int delayMs = 300;
    QByteArray identity;  // compact JSON of the entry: a change is reported again
};

// The signature pad of libPEN_PAD.so.
struct RigPenPacket
{
    int x = 0;
    int y = 0;
    int pressure = 0;
};

struct RigPenRange
{
    int min = 0;
    int max = 0;
};

struct RigPenPad
{
    std::optional<RigPenRange> xRange;  // none: the pad reports no x range (-1)
    std::optional<RigPenRange> yRange;
    QVector<QVector<RigPenPacket>> strokes;
    QByteArray identity;  // compact JSON of the entry: a change is a new set of strokes
};

// A resident ID card: its 15 text fields in the reader's order and the colour of its photo.
struct RigIdCard
{
    QStringList fields;
    quint32 photoColor = 0xc08060;
    QByteArray identity;  // compact JSON of the card: a change is a new card
};

// The last swipe through the magnetic stripe reader.
struct RigSwipe
{
    QString number;       // empty: a stripe without a number
    QByteArray identity;  // compact JSON of the swipe: a change is a new swipe
};

// Bounds of the camera library's HTTP and FTP requests.
struct RigTransfer
{
    int connectTimeoutMs = 10000;
    int timeoutMs = 120000;
};

// The camera library's full-page OCR: the text it recognises and the callbacks of one recognition,
// in order, each as (flag, value): flag 2 with progress, flag 1 with 0 (result) or -1 (failure).
struct RigOcrCallback
{
    int flag = 0;
    int value = 0;
};

struct RigOcr
{
    QString text;
    QVector<RigOcrCallback> callbacks{{2, 50}, {2, 100}, {1, 0}};
    int intervalMs = 20;
};

// The camera library's template OCR: the fields a result holds, whatever the template lists.
struct RigTemplateField
{
    QString name;
    QString value;
};

struct RigTemplateOcr
{
    QVector<RigTemplateField> fields;
    bool result = true;  // false: the recognition ends without a result
    int delayMs = 20;
};

// Motion in front of the document cameras: each change of the entry is one motion event.
struct RigMotion
{
    int camera = -1;      // the camera index that sees it; -1: every camera
    int latencyMs = 0;    // from the change to the callback
    QByteArray identity;  // compact JSON of the entry: a change is a new event
};

// Presses of the camera device's buttons: each change of the entry presses these keys in order.
struct RigHidPresses
{
    QVector<int> keys;
    QByteArray identity;  // compact JSON of the entry: a change is a new set of presses
};

// The customer in front of the signature control's window.
struct RigSignatureControl
{
    bool installed = true;
    QString customer = QStringLiteral("wait");  // "confirm", "cancel" or "wait" (until the time-out)
    QVector<QVector<QPoint>> strokes;           // drawn before confirming, in window coordinates
    int delayMs = 100;                          // from the window showing to the customer's action
    int timeoutUnitMs = 1000;                   // one unit of SetTimeout
};

// The face and OCR library libVorlix.so: its comparison score and its OCR reader.
struct RigFaceLibrary
{
    int score = 90;                                // VLCompareFaceEx for two templates
    int ocrDevices = 1;                            // VLGetDevCount
    QString ocrText = QStringLiteral("OCR TEXT");  // VLGetOcrResult for a readable image
};

// The fingerprint reader: the finger on it and the score of a verification.
struct RigFingerprint
{
    QByteArray finger;  // compact JSON of the finger entry: a change is a new finger; empty: none
    bool image = true;  // false: a capture gives no image
    int score = 60;     // QuorlGlobal_BiokeyVerify
};

// The camera library's face comparison: the score QuorlGlobal_DiscernFaceDetect answers for any two
// images (-1: no comparison possible).
struct RigFaceComparison
{
    int score = 80;
};

struct FailureSwitch
{
    bool always = false;
    QVector<int> cameras;
    std::optional<int> result;  // what a vendor reader library answers; none: its usual failure
    int calls = -1;             // only the first this many calls after the rig was read; -1: every call
};

struct RigState
{
    std::vector<RigCamera> cameras;
    int audioDevices = 1;
    std::optional<RigLiveness> liveness;
    std::optional<RigIcCard> icCard;
    std::optional<RigIdCard> idCard;
    std::optional<RigSwipe> swipe;
    QMap<QString, FailureSwitch> failures;
    std::optional<RigPenPad> penPad;
    RigTransfer transfer;
    RigOcr ocr;
    RigTemplateOcr templateOcr;
    std::optional<RigMotion> motion;
    std::optional<RigHidPresses> hidPresses;
    RigSignatureControl signatureControl;
    RigFaceLibrary faceLibrary;
    RigFingerprint fingerprint;
    RigFaceComparison faceComparison;
    // What lies on each vendor reader, by stand-in library, in that stand-in's own keys.
    QMap<QString, QJsonObject> vendorReaders;

    const RigCamera *camera(int index) const;
    // camera < 0: the call concerns no camera, so only an `always` switch applies.
    bool fails(const char *function, int camera = -1) const;
};

// The rig without QUORL_RIG.
RigState builtInRig();
// Parses a rig file; keys it lacks keep their built-in values. Empty optional and *error set
// when the text is no valid rig.
std::optional<RigState> parseRig(const QByteArray &json, QString *error);

// The rig now in force, re-read when QUORL_RIG or the file changed (checked at most every 100 ms).
std::shared_ptr<const RigState> currentRig();

}  // namespace quorl::rig
