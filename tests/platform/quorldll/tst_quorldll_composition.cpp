// Composing images in the camera library: new images, copies between images clipped to the
// canvas, images from files, whitening, book flattening, and text in stills and videos.
#include "CameraFixture.h"

#include <QGuiApplication>

#include <climits>

using platformtest::backgroundOf;
using platformtest::near;

namespace {

// qRgb sets full alpha, as QImage::pixel() does for opaque images, so these values can be compared
// exactly.
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(0xe0, 0x20, 0x20);

// The result points into the QString and lasts no longer than it does; use it within the same
// call.
const char16_t *utf16(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

// Goes through PNG, which is lossless, so tests may compare single pixels exactly. The Base64
// string is destroyed here, while the image handle remains the caller's.
QImage pixelsOf(QuorlImage image)
{
    char16_t *text = QuorlImage_GetBase64(image, QUORL_IMAGE_FORMAT_PNG, 0);
    const QImage pixels = platformtest::imageFromBase64(text);
    QuorlGlobal_DestroyString(text);
    return pixels;
}

// The wide tolerance of 60 also counts pixels at the edges of letters, where the red is blended
// with the background or changed by the camera's JPEG.
int redPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += near(image.pixel(x, y), kRed, 60) ? 1 : 0;
    return count;
}

}  // namespace

class QuorlDllCompositionTest : public CameraTestCase
{
    Q_OBJECT

private slots:
    void newImagesAreWhiteOrRefused_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("made");
        QTest::newRow("canvas") << QSize(30, 20) << true;
        QTest::newRow("zero width") << QSize(0, 20) << false;
        QTest::newRow("negative height") << QSize(30, -1) << false;
        QTest::newRow("beyond any page") << QSize(30, 200000) << false;
    }

    void newImagesAreWhiteOrRefused()
    {
        QFETCH(QSize, size);
        QFETCH(bool, made);
        QuorlImage image = QuorlGlobal_CreateImage(size.width(), size.height(), 3);
        QCOMPARE(image != nullptr, made);
        if (made) {
            QCOMPARE(QuorlImage_GetWidth(image), size.width());
            QCOMPARE(QuorlImage_GetHeight(image), size.height());
            // The bottom right corner is the last pixel written, so a canvas filled only in part
            // would show here.
            QCOMPARE(pixelsOf(image).pixel(size.width() - 1, size.height() - 1), kWhite);
        }
        // Reached with a null handle too, in the rows where the image was refused.
        QuorlImage_Release(image);
    }

    void blendCopiesAndClipsToTheCanvas_data()
    {
        QTest::addColumn<QRect>("target");
        QTest::addColumn<QRect>("source");
        QTest::addColumn<QRect>("red");  // the canvas area that turns red
        QTest::newRow("inside") << QRect(2, 3, 4, 5) << QRect(0, 0, 4, 5) << QRect(2, 3, 4, 5);
        // On the 20 by 10 canvas the target starts at 15, 8, which leaves 20 - 15 = 5 columns and
        // 10 - 8 = 2 rows of it.
        QTest::newRow("reaching beyond the right and bottom")
            << QRect(15, 8, 10, 10) << QRect(0, 0, 10, 10) << QRect(15, 8, 5, 2);
        // Of the 5 columns starting at -3, three fall left of the canvas, and columns 0 and 1
        // remain.
        QTest::newRow("starting left of the canvas") << QRect(-3, 0, 5, 4) << QRect(0, 0, 5, 4) << QRect(0, 0, 2, 4);
        // An empty QRect contains no point, so the whole canvas must stay white.
        QTest::newRow("wholly outside") << QRect(40, 40, 5, 5) << QRect(0, 0, 5, 5) << QRect();
    }

    void blendCopiesAndClipsToTheCanvas()
    {
        QFETCH(QRect, target);
        QFETCH(QRect, source);
        QFETCH(QRect, red);
        const QString file = bench().path("red.png");
        QImage picture(10, 10, QImage::Format_RGB32);
        picture.fill(kRed);
        QVERIFY(picture.save(file));

        QuorlImage canvas = QuorlGlobal_CreateImage(20, 10, 3);
        QuorlImage image = QuorlGlobal_CreateImageFromFile(utf16(file), 0);
        QVERIFY(image);
        QuorlRect to = QuorlGlobal_CreateRect(target.x(), target.y(), target.width(), target.height());
        QuorlRect from = QuorlGlobal_CreateRect(source.x(), source.y(), source.width(), source.height());
        // Returns 1 even when the target lies wholly outside: clipping everything away is not an
        // error.
        QCOMPARE(QuorlImage_Blend(canvas, to, image, from, 0, 0), 1);
        const QImage composed = pixelsOf(canvas);
        QCOMPARE(composed.size(), QSize(20, 10));
        // Checks every pixel, so red outside the clipped area fails just as missing red does.
        for (int y = 0; y < composed.height(); ++y)
            for (int x = 0; x < composed.width(); ++x)
                QCOMPARE(composed.pixel(x, y), red.contains(x, y) ? kRed : kWhite);
        QuorlRect_Release(from);
        QuorlRect_Release(to);
        QuorlImage_Release(image);
        QuorlImage_Release(canvas);
    }

    void resizeRefusesSizesThatAreNone()
    {
        QuorlImage image = QuorlGlobal_CreateImage(8, 6, 3);
        QCOMPARE(QuorlImage_Resize(image, 0, 6, 0), 0);
        QCOMPARE(QuorlImage_Resize(image, 8, -2, 0), 0);
        // A refused resize leaves the image as it was.
        QCOMPARE(QuorlImage_GetWidth(image), 8);
        QCOMPARE(QuorlImage_Resize(image, 16, 3, 0), 1);
        QCOMPARE(pixelsOf(image).size(), QSize(16, 3));
        QuorlImage_Release(image);
        QCOMPARE(QuorlGlobal_CreateImageFromFile(utf16(bench().path("none.png")), 0), nullptr);
    }

    // Every edge and size of a rectangle must fit an int: one that cannot be held is refused.
    void rectanglesHeldWithinAnInt_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("made");
        // The right edge is INT_MAX - 100 + 100, exactly INT_MAX; in the next row it is one more
        // and no longer fits.
        QTest::newRow("reaching the int's end") << INT_MAX - 100 << 0 << 100 << 10 << true;
        QTest::newRow("reaching beyond") << INT_MAX - 99 << 0 << 100 << 10 << false;
        QTest::newRow("bottom edge beyond") << 0 << INT_MAX << 10 << 2 << false;
        QTest::newRow("corner at the int's start") << INT_MIN << INT_MIN << 1 << 1 << true;
        // With a width of 0 the last column, x + width - 1, would be INT_MIN - 1. The row above
        // has a width of 1, so its last column is INT_MIN itself and fits.
        QTest::newRow("empty at the int's start") << INT_MIN << 0 << 0 << 1 << false;
        QTest::newRow("width at the int's start") << 0 << 0 << INT_MIN << 1 << false;
    }

    void rectanglesHeldWithinAnInt()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, made);
        QuorlRect rect = QuorlGlobal_CreateRect(x, y, width, height);
        QCOMPARE(rect != nullptr, made);
        if (rect)
            QCOMPARE(QuorlRect_Release(rect), 1);
    }

    void resizeAndResolutionWithinBounds()
    {
        QuorlImage image = QuorlGlobal_CreateImage(8, 6, 3);
        // 20000 is the longest side accepted, tried just above for width and height and exactly
        // for the width.
        QCOMPARE(QuorlImage_Resize(image, 20001, 1, 0), 0);
        QCOMPARE(QuorlImage_Resize(image, 1, 20001, 0), 0);
        QCOMPARE(QuorlImage_GetWidth(image), 8);
        QCOMPARE(QuorlImage_Resize(image, 20000, 1, 0), 1);
        QCOMPARE(QuorlImage_GetWidth(image), 20000);
        // Dots per meter are kept in an int.
        QCOMPARE(QuorlImage_SetXDPI(image, INT_MAX), 0);
        // An inch is 0.0254 m: 55000000 / 0.0254 is about 2165 million, above the int's 2147
        // million, while 54000000 gives about 2126 million and fits.
        QCOMPARE(QuorlImage_SetYDPI(image, 55000000), 0);
        QCOMPARE(QuorlImage_SetYDPI(image, 54000000), 1);
        QCOMPARE(QuorlImage_SetXDPI(image, 300), 1);
        QuorlImage_Release(image);
    }

    void whitenTurnsThePaperWhite()
    {
        OpenCamera camera(0, QUORL_SUBTYPE_MJPG, 3);
        QuorlImage still = QuorlVideo_CreateImage(camera.video, 0, nullptr);
        QCOMPARE(QuorlImage_Deskew(still, 0), 1);
        QCOMPARE(QuorlImage_Whiten(still, 0, -1, 0.85f, 5, 180), 1);
        // Compared exactly: nearly white paper would not do.
        QCOMPARE(backgroundOf(pixelsOf(still)), kWhite);
        QuorlImage_Release(still);
    }

    void bookFlatWritesBothPages_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("result");
        QTest::newRow("both pages") << "spread.png"
                                    << "right.png" << 1;
        QTest::newRow("input missing") << "none.png"
                                       << "right.png" << 0;
        QTest::newRow("output folder missing") << "spread.png"
                                               << "none/right.png" << 0;
    }

    // The spread is cut in the middle into two pages of 20 by 10. The red dot at column 25
    // therefore lands on the right page at 25 - 20 = 5, which also shows that the pages are not
    // swapped.
    void bookFlatWritesBothPages()
    {
        QFETCH(QString, input);
        QFETCH(QString, right);
        QFETCH(int, result);
        QImage spread(40, 10, QImage::Format_RGB32);
        spread.fill(kWhite);
        spread.setPixel(25, 5, kRed);
        QVERIFY(spread.save(bench().path("spread.png")));
        // The same left path is used in each row; only the input and the right path decide the
        // outcome.
        QCOMPARE(QuorlGlobal_BookAutoFlat(utf16(bench().path(input)), utf16(bench().path("left.png")),
                                          utf16(bench().path(right)), 1, 1),
                 result);
        if (result) {
            QCOMPARE(QImage(bench().path("left.png")).size(), QSize(20, 10));
            QCOMPARE(QImage(bench().path("right.png")).pixel(5, 5), kRed);
        }
    }

    // The video keeps its own copy of the typeface: released at once, the text still shows.
    void textOverlaysOutliveTheirTypeface()
    {
        // Drawing text needs the font database of a QGuiApplication, so its absence is reported
        // here and not as missing letters further on.
        QVERIFY(qGuiApp);
        OpenCamera camera(0, QUORL_SUBTYPE_MJPG, 3);
        QVERIFY(camera.video);
        QuorlFont font = QuorlGlobal_CreateTypeface(40, 40, 0, 0, 2, 0, 0, 0, u"微软雅黑");
        QCOMPARE(QuorlVideo_EnableAddText(camera.video, font, 100, 300, u"文字", 0xe02020, 0), 1);
        QCOMPARE(QuorlVideo_EnableDate(camera.video, font, 100, 400, 0xe02020, 0), 1);
        QCOMPARE(QuorlFont_Release(font), 1);
        // Each strip starts at the corner given to its text. More than 40 red pixels stand for
        // real strokes, whatever font the machine puts in for the named one.
        QVERIFY(redPixels(camera.grab().copy(100, 300, 100, 60)) > 40);
        QVERIFY(redPixels(camera.grab().copy(100, 400, 400, 60)) > 40);

        QCOMPARE(QuorlVideo_DisableAddText(camera.video), 1);
        QCOMPARE(QuorlVideo_DisableDate(camera.video), 1);
        // With both overlays off the whole frame is free of red, so the red counted before came
        // from the text.
        QCOMPARE(redPixels(camera.grab()), 0);
    }

    // A corner at either end of an int draws nothing, into a still as into a video's frames.
    void textAtTheEndsOfAnInt_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::newRow("int's end") << QPoint(INT_MAX, INT_MAX);
        QTest::newRow("int's start") << QPoint(INT_MIN, INT_MIN);
        // One coordinate is ordinary here, so each axis has to cope with the extreme value by
        // itself.
        QTest::newRow("right of the image") << QPoint(INT_MAX, 10);
        QTest::newRow("below the image") << QPoint(10, INT_MAX);
    }

    void textAtTheEndsOfAnInt()
    {
        QFETCH(QPoint, at);
        QVERIFY(qGuiApp);
        QuorlFont font = QuorlGlobal_CreateTypeface(40, 40, 0, 0, 2, 0, 0, 0, u"微软雅黑");
        QuorlImage image = QuorlGlobal_CreateImage(200, 100, 3);
        // Text that falls outside the image still counts as drawn: the call returns 1 and changes
        // nothing.
        QCOMPARE(QuorlImage_DrawText(image, font, at.x(), at.y(), u"AB", 0xe02020, 40), 1);
        QCOMPARE(redPixels(pixelsOf(image)), 0);
        QuorlImage_Release(image);

        OpenCamera camera(0, QUORL_SUBTYPE_MJPG, 3);
        QVERIFY(camera.video);
        QCOMPARE(QuorlVideo_EnableAddText(camera.video, font, at.x(), at.y(), u"文字", 0xe02020, 0), 1);
        QCOMPARE(QuorlVideo_EnableDate(camera.video, font, at.x(), at.y(), 0xe02020, 0), 1);
        // The grab has to succeed with both overlays set at the extreme corner, and their text
        // must not turn up elsewhere in the frame.
        QCOMPARE(redPixels(camera.grab()), 0);
        QuorlFont_Release(font);
    }

    void textDrawnIntoAStill()
    {
        QuorlImage image = QuorlGlobal_CreateImage(200, 100, 3);
        QuorlFont font = QuorlGlobal_CreateTypeface(40, 40, 0, 0, 2, 0, 0, 0, u"微软雅黑");
        QCOMPARE(QuorlImage_DrawText(image, font, 10, 10, u"AB", 0xe02020, 40), 1);
        QuorlFont_Release(font);
        const QImage drawn = pixelsOf(image);
        // Two letters about 40 high from 10, 10 fall into this area, while the right half of the
        // image, from column 100 on, must stay untouched.
        QVERIFY(redPixels(drawn.copy(10, 10, 60, 45)) > 40);
        QCOMPARE(redPixels(drawn.copy(100, 0, 100, 100)), 0);
        QuorlImage_Release(image);
    }
};

// Not the guiless main of the capture tests: the text calls need the QGuiApplication that
// QTEST_MAIN provides.
QTEST_MAIN(QuorlDllCompositionTest)
#include "tst_quorldll_composition.moc"
