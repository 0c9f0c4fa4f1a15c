// Face comparison in the camera library: the rig's score for any two images, with the trace naming
// where each came from, and images decoded from base64 text.
#include "CameraFixture.h"

#include <QBuffer>
#include <QJsonArray>

namespace {

// The pointer leads into the QString and holds only while that string lives unchanged. A temporary
// may be passed if the pointer is used within the same expression, as misuseGivesNoScore does.
const char16_t *utf16(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

// Writes the image into memory as a complete file of the given format and returns that as base64.
// Base64 is plain ASCII, so Latin-1 loses nothing.
QString encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return QString::fromLatin1(bytes.toBase64());
}

// A rectangle of one colour is enough, because the score comes from the rig and not from the
// picture.
QImage face(QSize size = QSize(102, 126))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xc0, 0x80, 0x60));
    return image;
}

// One camera, to grab a frame from, and the score that comparisons are to return.
QJsonObject comparisonRig(int score)
{
    return {{"cameras", QJsonArray{platformtest::camera(QStringLiteral("USB视频设备 B"), 2, QStringLiteral("#30a050"),
                                                        platformtest::resolutions("MJPG", {{640, 480}}))}},
            {"faceComparison", QJsonObject{{"score", score}}}};
}

}  // namespace

// Tests that compare images set a rig with a score first. The base64 decoding test needs neither
// that rig nor face detection.
class QuorlDllFaceCompareTest : public CameraTestCase
{
    Q_OBJECT

private slots:
    // The score is the rig's as it is, -1 and above 100 too; the trace tells a camera frame, a file
    // and a base64 image apart and shows no image data.
    void scoreComesFromTheRig_data()
    {
        QTest::addColumn<int>("score");
        QTest::newRow("pass") << 40;
        QTest::newRow("no comparison possible") << -1;
        QTest::newRow("above 100") << 120;
    }

    // Makes three images of different origin, a camera frame, a file and base64 text, and compares
    // them in two pairs.
    void scoreComesFromTheRig()
    {
        QFETCH(int, score);
        bench().setRig(comparisonRig(score));
        // Has to come before the comparisons, which otherwise give -1 whatever the rig says.
        QCOMPARE(QuorlGlobal_InitFaceDetect(), 1);
        OpenCamera camera(0, QUORL_SUBTYPE_MJPG, 0);
        QuorlImage frame = QuorlVideo_CreateImage(camera.video, 0, nullptr);
        const QString path = bench().path(QStringLiteral("zp.bmp"));
        QVERIFY(face().save(path));
        QuorlImage file = QuorlGlobal_CreateImageFromFile(utf16(path), 0);
        const QString base64 = encoded(face(), "JPG");
        QuorlImage decoded = QuorlGlobal_CreateImageFromBase64(utf16(base64), 0);
        QVERIFY(frame && file && decoded);

        // The order of the arguments matters for the trace: the first line must name the file
        // first and end with the camera, and the second must begin with the base64 image.
        QCOMPARE(QuorlGlobal_DiscernFaceDetect(file, frame), score);
        QCOMPARE(QuorlGlobal_DiscernFaceDetect(decoded, file), score);
        const QStringList calls = bench().traceMatching(QStringLiteral("QuorlGlobal_DiscernFaceDetect\\("));
        QCOMPARE(calls.size(), 2);
        QVERIFY2(calls[0].contains(QStringLiteral("(file \"%1\"), image#").arg(path)), qPrintable(calls[0]));
        QVERIFY2(calls[0].endsWith(QStringLiteral(" (camera 0)) = %1").arg(score)), qPrintable(calls[0]));
        QVERIFY2(calls[1].contains(QStringLiteral(" (base64), image#")), qPrintable(calls[1]));
        // JPEG files start with the bytes FF D8 FF, which base64 turns into /9j/. Finding no such
        // text shows that the encoded picture was not traced.
        QCOMPARE(bench().traceMatching(QStringLiteral("/9j/")), QStringList());
        QuorlImage_Release(frame);
        QuorlImage_Release(file);
        QuorlImage_Release(decoded);
    }

    // A released image or a comparison before face detection is ready gives -1 and an error line.
    void misuseGivesNoScore()
    {
        expectErrorLines();
        bench().setRig(comparisonRig(70));
        QuorlImage image = QuorlGlobal_CreateImageFromBase64(utf16(encoded(face(), "PNG")), 0);
        // The image is valid, so the missing initialisation alone causes the -1. The same call
        // gives 70 once face detection is ready.
        QCOMPARE(QuorlGlobal_DiscernFaceDetect(image, image), -1);
        QCOMPARE(bench().traceMatching(QStringLiteral("ERROR face detection not initialised")).size(), 1);
        QCOMPARE(QuorlGlobal_InitFaceDetect(), 1);
        QCOMPARE(QuorlGlobal_DiscernFaceDetect(image, image), 70);
        QuorlImage_Release(image);
        QCOMPARE(QuorlGlobal_DiscernFaceDetect(image, image), -1);
        // One call leads to two lines, as the released image is passed as both arguments and each
        // is reported.
        QCOMPARE(bench().traceMatching(QStringLiteral("ERROR use after release: QuorlGlobal_DiscernFaceDetect")).size(),
                 2);
        QCOMPARE(QuorlGlobal_DiscernFaceDetect(nullptr, nullptr), -1);
    }

    // Base64 of an image file decodes to its pixels; anything else gives no image and no handle.
    void imagesFromBase64_data()
    {
        // A default QSize is invalid and marks the rows where no image may come out.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("size");
        QTest::newRow("jpeg") << encoded(face(QSize(64, 48)), "JPG") << QSize(64, 48);
        QTest::newRow("png") << encoded(face(QSize(7, 9)), "PNG") << QSize(7, 9);
        QTest::newRow("bmp") << encoded(face(QSize(10, 10)), "BMP") << QSize(10, 10);
        QTest::newRow("empty") << QString() << QSize();
        QTest::newRow("not base64") << QStringLiteral("this is no base64!") << QSize();
        QTest::newRow("base64 of no image") << QString::fromLatin1(QByteArray("plain words").toBase64()) << QSize();
        // 40 base64 characters hold 30 bytes. The PNG signature and header chunk take 33, so the
        // data break off inside the header.
        QTest::newRow("truncated image") << encoded(face(), "PNG").left(40) << QSize();
        // The base64 part is good, but the prefix of a data URL is not stripped, so the whole text
        // is refused.
        QTest::newRow("data url") << QStringLiteral("data:image/png;base64,") + encoded(face(), "PNG") << QSize();
    }

    void imagesFromBase64()
    {
        QFETCH(QString, text);
        QFETCH(QSize, size);
        // A null QString is passed on as a null pointer, which utf16() would not do, since it
        // returns a pointer to an empty string.
        QuorlImage image = QuorlGlobal_CreateImageFromBase64(text.isNull() ? nullptr : utf16(text), 0);
        QCOMPARE(image != nullptr, size.isValid());
        if (image) {
            QCOMPARE(QSize(QuorlImage_GetWidth(image), QuorlImage_GetHeight(image)), size);
            QuorlImage_Release(image);
        }
        // The call is traced once, failed or not, with the length of the text in place of the
        // text. The null row must show 0 chars.
        const QStringList calls = bench().traceMatching(QStringLiteral("QuorlGlobal_CreateImageFromBase64"));
        QCOMPARE(calls.size(), 1);
        QVERIFY2(calls[0].contains(QStringLiteral("(<base64 %1 chars>, 0) = ").arg(text.size())), qPrintable(calls[0]));
    }
};

// No window is needed for images in memory, so the application object is one without a GUI.
QTEST_GUILESS_MAIN(QuorlDllFaceCompareTest)
#include "tst_quorldll_facecompare.moc"
