// Barcodes for real: the rig's codes are drawn into a camera's frames, and the decoder finds what a
// still carries, whatever the rig says of other cameras.
#include "CameraFixture.h"

#include <QJsonArray>

using platformtest::camera;
using platformtest::resolutions;

namespace {

// The type is passed on unchecked, so a test can also put one into the rig that the library must
// refuse.
QJsonObject code(const QString &type, const QString &text)
{
    return {{QStringLiteral("type"), type}, {QStringLiteral("text"), text}};
}

// Camera 0 carries the codes, camera 1 none.
QJsonObject rigWithCodes(const QJsonArray &codes, QSize size = {640, 480})
{
    QJsonObject withCodes =
        camera(QStringLiteral("codes"), 1, QStringLiteral("#3050c8"), resolutions(QStringLiteral("MJPG"), {size}));
    withCodes[QStringLiteral("barcodes")] = codes;
    const QJsonObject plain =
        camera(QStringLiteral("plain"), 2, QStringLiteral("#30a050"), resolutions(QStringLiteral("MJPG"), {size}));
    // The order in the array gives the camera index: the one with codes is 0, the plain one is 1.
    return {{QStringLiteral("cameras"), QJsonArray{withCodes, plain}}};
}

// Decodes a still of the camera: the codes found, or {"none"} when the decode found nothing.
QStringList decodeStillOf(int cameraIndex)
{
    // Declared first so that the camera outlives the still, which is released before the function
    // returns.
    OpenCamera open(cameraIndex, QUORL_SUBTYPE_MJPG, 0);
    QuorlImage still = QuorlVideo_CreateImage(open.video, 0, nullptr);
    QStringList found;
    if (QuorlGlobal_DiscernBarcode(still)) {
        // The count and the texts belong to the latest decode. fromUtf16 copies each text, so the
        // list stays valid after the decoder is shut down.
        for (int i = 0; i < QuorlGlobal_GetBarcodeCount(); ++i)
            found << QString::fromUtf16(QuorlGlobal_GetBarcodeData(i));
    } else {
        // A marker instead of an empty list keeps a decode that answered 0 apart from one that
        // claimed success but delivered no codes.
        found << QStringLiteral("none");
    }
    QuorlImage_Release(still);
    return found;
}

}  // namespace

class QuorlDllBarcodesTest : public CameraTestCase
{
    Q_OBJECT

private slots:
    void decodesWhatTheStillCarries_data()
    {
        QTest::addColumn<QJsonArray>("codes");
        QTest::addColumn<int>("camera");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("qr") << QJsonArray{code("qr", "AB")} << 0 << QStringList{"AB"};
        QTest::newRow("code 128") << QJsonArray{code("code128", "12345")} << 0 << QStringList{"12345"};
        // The rig gives 12 digits and the decoder returns 13. With weights 1 and 3 in turn the
        // digits sum to 17 + 3 * 22 = 83, and 7 more reach the next multiple of ten, so the check
        // digit is 7.
        QTest::newRow("ean-13 with its check digit")
            << QJsonArray{code("ean13", "590123412345")} << 0 << QStringList{"5901234123457"};
        QTest::newRow("two codes, left to right")
            << QJsonArray{code("qr", "AB"), code("code128", "12")} << 0 << QStringList{"AB", "12"};
        QTest::newRow("chinese text in a qr code") << QJsonArray{code("qr", "柜台 7")} << 0 << QStringList{"柜台 7"};
        QTest::newRow("codes on another camera") << QJsonArray{code("qr", "AB")} << 1 << QStringList{"none"};
        QTest::newRow("no code") << QJsonArray{} << 0 << QStringList{"none"};
    }

    void decodesWhatTheStillCarries()
    {
        QFETCH(QJsonArray, codes);
        QFETCH(int, camera);
        QFETCH(QStringList, found);
        bench().setRig(rigWithCodes(codes));
        QCOMPARE(QuorlGlobal_InitBarcode(), 1);
        QCOMPARE(decodeStillOf(camera), found);
        QCOMPARE(QuorlGlobal_DeinitBarcode(), 1);
        // Shutting the decoder down also drops its results, so nothing from this row is left for
        // the next.
        QCOMPARE(QuorlGlobal_GetBarcodeCount(), 0);
    }

    void codesTooLargeForTheFrameAreLeftOut()
    {
        // A QR code for 200 characters does not fit a frame of 160 by 120. The rig still counts as
        // valid: no error lines are announced here, so cleanup() would fail on one.
        bench().setRig(rigWithCodes({code("qr", QString(200, QLatin1Char('x')))}, {160, 120}));
        QCOMPARE(QuorlGlobal_InitBarcode(), 1);
        QCOMPARE(decodeStillOf(0), QStringList{"none"});
        QCOMPARE(QuorlGlobal_DeinitBarcode(), 1);
    }

    void decodingNeedsTheDecoder()
    {
        expectErrorLines();
        bench().setRig(rigWithCodes({code("qr", "AB")}));
        // The decoder was never initialised, so the decode answers 0 although the frame carries a
        // code. That gives one error line, and the shut-down below has nothing to end and answers
        // 0.
        QCOMPARE(decodeStillOf(0), QStringList{"none"});
        QCOMPARE(bench().traceMatching(QStringLiteral("ERROR barcode decoder not initialised")).size(), 1);
        QCOMPARE(QuorlGlobal_DeinitBarcode(), 0);
    }

    void badBarcodeTypeIsNoValidRig()
    {
        expectErrorLines();
        bench().setRig(rigWithCodes({code("pdf417", "AB")}));
        // One bad entry discards the whole rig, including the plain camera that has no fault: the
        // count is 0, not 1.
        QCOMPARE(QuorlGlobal_GetDevCount(QUORL_DEVICE_CLASS_VIDEO), 0);
        QCOMPARE(bench().traceMatching(QStringLiteral("rig: error .*qr, code128 or ean13")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(QuorlDllBarcodesTest)
#include "tst_quorldll_barcodes.moc"
