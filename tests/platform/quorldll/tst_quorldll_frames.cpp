// Frames, live effects and images of the camera library: sizes and colours, the moving mark and
// counter, effects on the pixels, base64 and file round trips, memory blocks, face rectangles.
#include "CameraFixture.h"
#include "testfiles.h"

#include <QFile>
#include <QJsonArray>

#include <functional>

using platformtest::backgroundOf;
using platformtest::camera;
using platformtest::near;
using platformtest::resolutions;

namespace {

using VideoStep = std::function<int(QuorlVideo)>;

// Views the string's own UTF-16 buffer without copying, so the pointer lasts no longer than the
// string. A temporary such as bench().path(...) passed inside a call is fine, because it lives
// until the whole expression ends; storing the pointer of a temporary would leave it dangling.
const char16_t *utf16(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

// The counter band and mark of a test frame (layout in platform/README.md).
struct FrameMarks
{
    // Stays 0 when all sixteen cells are dark, which is also what a frame without a counter band
    // gives.
    int counter = 0;
    // Left edge of the mark in pixels; -1 means the middle row held no white pixel.
    int markX = -1;
};

// Reads the frame back by the geometry it is drawn with. The result is meaningful for an unrotated
// frame without effects, wide enough for seventeen cells; pixel() needs coordinates inside the
// image.
FrameMarks marksOf(const QImage &frame)
{
    // The grid unit is a 32nd of the shorter side and at least 4 pixels: 320 x 240 gives 7, 640 x
    // 480 gives 15. Integer division must match the tests that compute positions themselves.
    const int cell = std::max(4, std::min(frame.width(), frame.height()) / 32);
    FrameMarks marks;
    // The sixteen cells hold the counter with its highest bit first, starting one cell in from the
    // left and top. Each is sampled at its centre, away from blurred edges: with a cell of 7 the
    // first sample is at (10, 10). Cells reading 1, 0, 1 at the end add 5.
    for (int bit = 0; bit < 16; ++bit)
        marks.counter = marks.counter * 2 + (qGray(frame.pixel(cell * (1 + bit) + cell / 2, cell + cell / 2)) > 128);
    // The scan stops at the first hit, so it finds the mark's left edge.
    for (int x = 0; x < frame.width() && marks.markX < 0; ++x) {
        // The match is exact, so the frame must come through a lossless format; a slightly shifted
        // white would leave markX at -1.
        if (frame.pixel(x, frame.height() / 2) == qRgb(255, 255, 255))
            marks.markX = x;
    }
    return marks;
}

// Encodes the image and returns the decoded file bytes. The text is the library's allocation, so
// it is copied into Qt types before it is handed back to QuorlGlobal_DestroyString. A null text
// becomes an empty QString and thus empty bytes, which lets a test check a refused format with
// isEmpty().
QByteArray base64Bytes(QuorlImage image, int format, int flags)
{
    char16_t *text = QuorlImage_GetBase64(image, format, flags);
    const QByteArray bytes = QByteArray::fromBase64(QString::fromUtf16(text).toLatin1());
    QuorlGlobal_DestroyString(text);
    return bytes;
}

}  // namespace

// Lets QVariant carry the std::function, which addColumn and QFETCH need for the enable and
// disable columns. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(VideoStep)

class QuorlDllFramesTest : public CameraTestCase
{
    Q_OBJECT

private slots:
    // The test sets no rig, so these rows depend on the cameras the fixture provides by default.
    // The resolution column is an index into the list of the chosen camera and subtype, and the
    // size column is what that entry must turn out to be.
    void framesHaveTheOpenedSizeAndTheCameraColour_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("subtype");
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRgb>("color");
        QTest::newRow("primary, largest")
            << 0 << int(QUORL_SUBTYPE_MJPG) << 0 << QSize(2592, 1944) << qRgb(0x30, 0x50, 0xc8);
        QTest::newRow("primary, YUY2") << 0 << int(QUORL_SUBTYPE_YUY2) << 1 << QSize(1280, 720)
                                       << qRgb(0x30, 0x50, 0xc8);
        QTest::newRow("secondary") << 1 << int(QUORL_SUBTYPE_MJPG) << 1 << QSize(1280, 960) << qRgb(0x30, 0xa0, 0x50);
        QTest::newRow("infrared") << 2 << int(QUORL_SUBTYPE_MJPG) << 0 << QSize(640, 480) << qRgb(0xa0, 0xa0, 0xa0);
    }

    // Checks the size twice, once as the library reports it and once in the encoded picture, since
    // a caller may allocate by the first and receive the second.
    void framesHaveTheOpenedSizeAndTheCameraColour()
    {
        QFETCH(int, index);
        QFETCH(int, subtype);
        QFETCH(int, resolution);
        QFETCH(QSize, size);
        QFETCH(QRgb, color);
        OpenCamera open(index, subtype, resolution);
        QCOMPARE(QSize(QuorlVideo_GetWidth(open.video), QuorlVideo_GetHeight(open.video)), size);
        const QImage frame = open.grab(QUORL_IMAGE_FORMAT_JPEG, 0x400);
        QCOMPARE(frame.size(), size);
        // JPEG is lossy, so the colour is compared with a tolerance instead of exactly.
        QVERIFY(near(backgroundOf(frame), color));
    }

    // The benchmarks measure what real frames cost: a preview JPEG about as large as a real camera's,
    // grain that averages to the camera's colour.
    void previewFramesEncodeLikeARealCamerasAndKeepTheirColour_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QRgb>("color");
        QTest::newRow("2592 x 1944") << 0 << 0 << qRgb(0x30, 0x50, 0xc8);
        QTest::newRow("640 x 480") << 2 << 0 << qRgb(0xa0, 0xa0, 0xa0);
    }

    void previewFramesEncodeLikeARealCamerasAndKeepTheirColour()
    {
        QFETCH(int, index);
        QFETCH(int, resolution);
        QFETCH(QRgb, color);
        OpenCamera open(index, QUORL_SUBTYPE_MJPG, resolution);
        QuorlImage image = QuorlVideo_CreateImage(open.video, 0, nullptr);
        // Both rows start from a 4:3 frame, so 800 x 600 shrinks one and enlarges the other
        // without distorting them.
        QCOMPARE(QuorlImage_Resize(image, 800, 600, 0), 1);
        const QByteArray jpeg = base64Bytes(image, QUORL_IMAGE_FORMAT_JPEG, 0x400);
        QCOMPARE(QuorlImage_Release(image), 1);
        // The lower bound catches frames that compress too well, as a flat colour would, and the
        // upper bound catches grain that is too costly. The size is printed on failure, so the
        // grain can be tuned from the test output.
        QVERIFY2(jpeg.size() > 60000 && jpeg.size() < 150000, qPrintable(QString::number(jpeg.size())));

        const QImage frame = QImage::fromData(jpeg, "JPG");
        // The square covers x 600 to 749 and y 100 to 249. It lies to the right of the counter
        // cells, which end before x = 320 at this scale, and above the middle row at y = 300 where
        // the mark is looked for, so it averages background.
        const QRect inside(600, 100, 150, 150);
        qint64 sums[3] = {};
        // QRect::bottom() and right() are the last pixels inside, 249 and 749 here, hence the
        // inclusive comparisons. They yield the same 22500 pixels that width times height gives
        // below.
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QRgb pixel = frame.pixel(x, y);
                sums[0] += qRed(pixel);
                sums[1] += qGreen(pixel);
                sums[2] += qBlue(pixel);
            }
        }
        const qint64 count = qint64(inside.width()) * inside.height();
        // A single pixel may differ from the camera's colour because of the grain, so the mean is
        // compared. The tolerance of 3 also absorbs the fraction that integer division drops.
        QVERIFY(near(qRgb(int(sums[0] / count), int(sums[1] / count), int(sums[2] / count)), color, 3));
    }

    // The rig gives this camera a reddish colour on purpose of the comparison: a frame that passed
    // the colour through would fail. qGray weighs red, green and blue by 11, 16 and 5 out of 32,
    // so (192, 48, 48) becomes 97 in all three channels.
    void infraredFramesAreGray()
    {
        const QJsonObject sizes = resolutions(QStringLiteral("MJPG"), {{160, 120}});
        bench().setRig({{QStringLiteral("cameras"),
                         QJsonArray{camera(QStringLiteral("IR"), 4, QStringLiteral("#c03030"), sizes)}}});
        OpenCamera open(0, QUORL_SUBTYPE_MJPG, 0);
        const int gray = qGray(qRgb(0xc0, 0x30, 0x30));
        QCOMPARE(backgroundOf(open.grab()), qRgb(gray, gray, gray));
    }

    // Ties the two marks together: the position of the moving mark must follow from the counter in
    // the same frame, so a frame put together from two moments would be noticed.
    void counterAndMarkMoveWithTime()
    {
        QJsonObject fast = camera(QStringLiteral("fast"), 1, QStringLiteral("#204060"),
                                  resolutions(QStringLiteral("MJPG"), {{320, 240}}));
        // At 50 frames a second the counter advances every 20 ms, which keeps the wait below
        // short.
        fast[QStringLiteral("fps")] = 50;
        bench().setRig({{QStringLiteral("cameras"), QJsonArray{fast}}});
        OpenCamera open(0, QUORL_SUBTYPE_MJPG, 0);
        // Must equal the cell that marksOf derives from the frame, 7 for a height of 240.
        const int cell = 240 / 32;
        // The mark moves one cell per count and wraps before the right edge. With a cell of 7 the
        // range is 292: counter 10 gives 7 + 70 = 77, and counter 42 gives 7 + 294 % 292 = 9.
        const auto expectedMarkX = [cell](int counter) { return cell + (counter * cell) % (320 - 4 * cell); };

        const FrameMarks first = marksOf(open.grab());
        QVERIFY(first.counter >= 1);
        QCOMPARE(first.markX, expectedMarkX(first.counter));
        FrameMarks later;
        // Each evaluation grabs a new frame and stores its marks, so later describes the last
        // frame that was checked, and the next comparison uses a counter and a position from one
        // frame.
        QTRY_VERIFY((later = marksOf(open.grab())).counter > first.counter);
        QCOMPARE(later.markX, expectedMarkX(later.counter));
        // 7 and 292 share no factor, so a position comes back only after 292 counts, almost six
        // seconds at this rate. Two grabs taken closer together than that cannot show the same
        // position.
        QVERIFY(later.markX != first.markX);
    }

    // Each row pairs an effect with the call that undoes it; for a rotation that is the opposite
    // rotation, which is why its size column is swapped to 480 x 640. The functions are wrapped in
    // VideoStep explicitly because a row's value must have exactly the type of its column.
    void liveEffectsChangeThePixels_data()
    {
        QTest::addColumn<VideoStep>("enable");
        QTest::addColumn<VideoStep>("disable");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRgb>("background");
        // For (48, 80, 200) the weighted grey is 2808 / 32, cut to 87.
        const int gray = qGray(qRgb(0x30, 0x50, 0xc8));
        QTest::newRow("gray") << VideoStep(QuorlVideo_EnableGray) << VideoStep(QuorlVideo_DisableGray)
                              << QSize(640, 480) << qRgb(gray, gray, gray);
        // The lambda supplies the extra argument, so that the call fits the one-parameter
        // VideoStep. An even background ends up white.
        QTest::newRow("adaptive threshold")
            << VideoStep([](QuorlVideo video) { return QuorlVideo_EnableAdaptiveThreshold(video, 50); })
            << VideoStep(QuorlVideo_DisableAdaptiveThreshold) << QSize(640, 480) << qRgb(255, 255, 255);
        // Reversing subtracts each channel from 255: 0x30 becomes 0xcf, 0x50 becomes 0xaf and 0xc8
        // becomes 0x37.
        QTest::newRow("reverse") << VideoStep(QuorlVideo_EnableReverse) << VideoStep(QuorlVideo_DisableReverse)
                                 << QSize(640, 480) << qRgb(0xcf, 0xaf, 0x37);
        QTest::newRow("rotate right") << VideoStep(QuorlVideo_RotateRight) << VideoStep(QuorlVideo_RotateLeft)
                                      << QSize(480, 640) << qRgb(0x30, 0x50, 0xc8);
        QTest::newRow("rotate left") << VideoStep(QuorlVideo_RotateLeft) << VideoStep(QuorlVideo_RotateRight)
                                     << QSize(480, 640) << qRgb(0x30, 0x50, 0xc8);
    }

    // Grabs before, during and after the effect on one open video. The plain frame is the
    // reference for the restored one, so disabling has to bring back both size and colour.
    void liveEffectsChangeThePixels()
    {
        QFETCH(VideoStep, enable);
        QFETCH(VideoStep, disable);
        QFETCH(QSize, size);
        QFETCH(QRgb, background);
        OpenCamera open(0, QUORL_SUBTYPE_MJPG, 3);
        const QImage plain = open.grab();
        QCOMPARE(enable(open.video), 1);
        const QImage changed = open.grab();
        QCOMPARE(changed.size(), size);
        // The getters must follow a rotation too, not just the grabbed frame.
        QCOMPARE(QSize(QuorlVideo_GetWidth(open.video), QuorlVideo_GetHeight(open.video)), size);
        QCOMPARE(backgroundOf(changed), background);
        QCOMPARE(disable(open.video), 1);
        const QImage restored = open.grab();
        QCOMPARE(restored.size(), plain.size());
        // The backgrounds are compared rather than whole frames, because the counter and mark may
        // have moved on between the grabs.
        QCOMPARE(backgroundOf(restored), backgroundOf(plain));
    }

    // The call succeeds and appears in the trace, while size and colour stay those of an untouched
    // frame.
    void deskewIsRecordedOnly()
    {
        OpenCamera open(0, QUORL_SUBTYPE_MJPG, 3);
        QCOMPARE(QuorlVideo_EnableDeskew(open.video, 0), 1);
        const QImage frame = open.grab();
        QCOMPARE(frame.size(), QSize(640, 480));
        QCOMPARE(backgroundOf(frame), qRgb(0x30, 0x50, 0xc8));
        QCOMPARE(QuorlVideo_DisableDeskew(open.video), 1);
        // The handle number varies from run to run, so the pattern accepts any; the argument and
        // the result are fixed.
        QCOMPARE(bench().traceMatching(QStringLiteral("QuorlVideo_EnableDeskew\\(video#\\d+, 0\\) = 1$")).size(), 1);
    }

    // QuorlImage_Save gets no format, so the file name's ending has to select it, and the format
    // column names the matching one for the base64 call. The still.JPEG row covers the longer
    // ending in capitals. The magic column is the start of the file, which shows that the content,
    // not just the name, has the right type.
    void savedFilesMatchTheirBase64_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QByteArray>("magic");
        QTest::addColumn<bool>("backslashes");
        QTest::newRow("jpeg") << "still.jpg" << int(QUORL_IMAGE_FORMAT_JPEG) << 0x200 << QByteArray("\xff\xd8\xff")
                              << false;
        QTest::newRow("jpeg, best quality")
            << "still.JPEG" << int(QUORL_IMAGE_FORMAT_JPEG) << 0x800 << QByteArray("\xff\xd8\xff") << false;
        QTest::newRow("png") << "still.png" << int(QUORL_IMAGE_FORMAT_PNG) << 0 << QByteArray("\x89PNG") << false;
        QTest::newRow("bmp") << "still.bmp" << int(QUORL_IMAGE_FORMAT_BMP) << 0 << QByteArray("BM") << false;
        QTest::newRow("backslash path") << "still.jpg" << int(QUORL_IMAGE_FORMAT_JPEG) << 0x400
                                        << QByteArray("\xff\xd8\xff") << true;
    }

    void savedFilesMatchTheirBase64()
    {
        QFETCH(QString, name);
        QFETCH(int, format);
        QFETCH(int, flags);
        QFETCH(QByteArray, magic);
        QFETCH(bool, backslashes);
        OpenCamera open(1, QUORL_SUBTYPE_MJPG, 2);
        QuorlImage image = QuorlVideo_CreateImage(open.video, 0, nullptr);
        const QString path = bench().path(name);
        // replace() changes the string it is called on, so it works on a copy; path keeps its
        // forward slashes for reading the file back.
        const QString given = backslashes ? QString(path).replace(QLatin1Char('/'), QLatin1Char('\\')) : path;
        QCOMPARE(QuorlImage_Save(image, utf16(given), flags), 1);
        const QByteArray saved = fileBytes(path);
        QVERIFY(saved.startsWith(magic));
        // Both encodings use the same still image and the same flags, so they must agree byte for
        // byte; a new grab in between could differ in its counter.
        QCOMPARE(saved, base64Bytes(image, format, flags));
        QCOMPARE(QImage(path).size(), QSize(640, 480));
        QCOMPARE(QuorlImage_Release(image), 1);
    }

    // A failed save reports 0, leaves no file behind and does not use up the image, which still
    // has to be released.
    void savingIntoAMissingFolderFails()
    {
        OpenCamera open(1, QUORL_SUBTYPE_MJPG, 2);
        QuorlImage image = QuorlVideo_CreateImage(open.video, 0, nullptr);
        const QString path = bench().path(QStringLiteral("missing/still.jpg"));
        QCOMPARE(QuorlImage_Save(image, utf16(path), 0), 0);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QuorlImage_Release(image), 1);
    }

    void jpegQualityFollowsTheFlags()
    {
        OpenCamera open(0, QUORL_SUBTYPE_MJPG, 3);
        QCOMPARE(QuorlVideo_EnableAdaptiveThreshold(open.video, 9), 1);
        QuorlImage image = QuorlVideo_CreateImage(open.video, 0, nullptr);
        // One image is encoded twice, so the flags alone make the difference. The sizes are
        // compared with each other because their exact values depend on the JPEG encoder.
        QVERIFY(base64Bytes(image, QUORL_IMAGE_FORMAT_JPEG, 0x80).size()
                < base64Bytes(image, QUORL_IMAGE_FORMAT_JPEG, 0x800).size());
        // 99 is not a format the library accepts, and it answers with no data.
        QVERIFY(base64Bytes(image, 99, 0).isEmpty());
        QCOMPARE(QuorlImage_Release(image), 1);
    }

    void resolutionIsWrittenIntoTheFile()
    {
        OpenCamera open(0, QUORL_SUBTYPE_MJPG, 3);
        QuorlImage image = QuorlVideo_CreateImage(open.video, 0, nullptr);
        QCOMPARE(QuorlImage_SetXDPI(image, 300), 1);
        QCOMPARE(QuorlImage_SetYDPI(image, 200), 1);
        // A density of 0 is refused and must not overwrite the 300 set before, which the saved
        // file proves below.
        QCOMPARE(QuorlImage_SetXDPI(image, 0), 0);
        const QString path = bench().path(QStringLiteral("dpi.jpg"));
        QCOMPARE(QuorlImage_Save(image, utf16(path), 0), 1);
        const QImage saved(path);
        // Qt reports dots per metre: 300 per inch is 11811 and 200 per inch is 7874. The slack of
        // 2 covers rounding between the units. Different values for x and y would reveal swapped
        // axes.
        QVERIFY(qAbs(saved.dotsPerMeterX() - qRound(300 / 0.0254)) <= 2);
        QVERIFY(qAbs(saved.dotsPerMeterY() - qRound(200 / 0.0254)) <= 2);
        QCOMPARE(QuorlImage_Release(image), 1);
    }

    void resizeScalesInPlace()
    {
        OpenCamera open(0, QUORL_SUBTYPE_MJPG, 1);
        QuorlImage image = QuorlVideo_CreateImage(open.video, 0, nullptr);
        QCOMPARE(QuorlImage_Resize(image, 800, 600, 0), 1);
        // A zero width is refused and the image keeps its 800 x 600, as the next frame shows.
        QCOMPARE(QuorlImage_Resize(image, 0, 600, 0), 0);
        // PNG is lossless, so the colour can be compared exactly after scaling.
        const QImage frame = QImage::fromData(base64Bytes(image, QUORL_IMAGE_FORMAT_PNG, 0));
        QCOMPARE(frame.size(), QSize(800, 600));
        QCOMPARE(backgroundOf(frame), qRgb(0x30, 0x50, 0xc8));
        QCOMPARE(QuorlImage_Release(image), 1);
    }

    // The background must turn white while the drawn marks survive.
    void backgroundColourIsRemoved()
    {
        OpenCamera open(0, QUORL_SUBTYPE_MJPG, 3);
        QuorlImage image = QuorlVideo_CreateImage(open.video, 0, nullptr);
        QCOMPARE(QuorlImage_DelImageBackColor(image), 1);
        const QImage frame = QImage::fromData(base64Bytes(image, QUORL_IMAGE_FORMAT_PNG, 0));
        QCOMPARE(backgroundOf(frame), qRgb(255, 255, 255));
        const int cell = 480 / 32;
        // With a cell of 15 this is pixel (22, 22), the centre of the first counter cell. It is
        // black as long as the counter is below 32768.
        QCOMPARE(frame.pixel(cell + cell / 2, cell + cell / 2), qRgb(0, 0, 0));  // the counter's top bit
        QCOMPARE(QuorlImage_Release(image), 1);
    }

    void memoryBlocksCarryFiles()
    {
        const QString source = bench().path(QStringLiteral("source.bin"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The explicit length is needed because the content holds a zero byte; without it the
        // array would end after the 19 printable characters. The zero also shows that the block is
        // not treated as text.
        const QByteArray content("%PDF-1.4 any bytes \x00\x01\x02", 22);
        file.write(content);
        // Closing flushes the bytes to disk before the library opens the file.
        file.close();

        QuorlMemory memory = QuorlGlobal_CreateMemoryFromFile(utf16(source));
        QVERIFY(memory);
        char16_t *text = QuorlMemory_GetBase64(memory);
        QCOMPARE(QString::fromUtf16(text), QString::fromLatin1(content.toBase64()));
        QCOMPARE(QuorlGlobal_DestroyString(text), 1);
        const QString copy = bench().path(QStringLiteral("copy.bin"));
        QCOMPARE(QuorlMemory_Save(memory, utf16(copy)), 1);
        QCOMPARE(fileBytes(copy), content);
        // A failed save leaves the block valid, so it can still be released once.
        QCOMPARE(QuorlMemory_Save(memory, utf16(bench().path(QStringLiteral("missing/copy.bin")))), 0);
        QCOMPARE(QuorlMemory_Release(memory), 1);
        QVERIFY(!QuorlGlobal_CreateMemoryFromFile(utf16(bench().path(QStringLiteral("none.bin")))));
    }

    // The rig states the face as fractions of the frame: x, y, width and height of 0.25, 0.25, 0.5
    // and 0.5 give (80, 60, 160, 120) at 320 x 240. After resizing to 640 x 480 the same face must
    // be found at (160, 120, 320, 240).
    void faceRectangleFollowsTheRig()
    {
        // The query before the initialisation writes an error line into the trace, so the fixture
        // has to be told to expect it.
        expectErrorLines();
        const QJsonObject sizes = resolutions(QStringLiteral("MJPG"), {{320, 240}});
        QJsonObject withFace = camera(QStringLiteral("face"), 2, QStringLiteral("#406080"), sizes);
        withFace[QStringLiteral("face")] = QJsonArray{0.25, 0.25, 0.5, 0.5};
        bench().setRig({{QStringLiteral("cameras"),
                         QJsonArray{camera(QStringLiteral("doc"), 1, QStringLiteral("#204060"), sizes), withFace}}});
        OpenCamera document(0, QUORL_SUBTYPE_MJPG, 0);
        OpenCamera portrait(1, QUORL_SUBTYPE_MJPG, 0);
        QuorlImage noFace = QuorlVideo_CreateImage(document.video, 0, nullptr);
        QuorlImage face = QuorlVideo_CreateImage(portrait.video, 0, nullptr);

        // This image does show a face, so the null result comes from the missing initialisation
        // alone.
        QVERIFY(!QuorlGlobal_GetFaceRect(face));
        QCOMPARE(bench().traceMatching(QStringLiteral("ERROR face detection not initialised")).size(), 1);
        QCOMPARE(QuorlGlobal_InitFaceDetect(), 1);
        // With detection running, null now means that the rig gives this camera no face.
        QVERIFY(!QuorlGlobal_GetFaceRect(noFace));
        QuorlRect found = QuorlGlobal_GetFaceRect(face);
        QVERIFY(found);
        QCOMPARE(QuorlImage_Resize(face, 640, 480, 0), 1);
        QuorlRect scaled = QuorlGlobal_GetFaceRect(face);
        QCOMPARE(bench()
                     .traceMatching(QStringLiteral("QuorlGlobal_GetFaceRect\\(image#\\d+\\) = rect#\\d+ "
                                                   "\\((80, 60, 160, 120|160, 120, 320, 240)\\)$"))
                     .size(),
                 2);
        const QImage pixels = portrait.grab();
        // (160, 120) is the centre of both frame and face, so it shows the face's colour instead
        // of the background.
        QCOMPARE(pixels.pixel(160, 120), qRgb(224, 176, 144));

        // Each successful query returned a rectangle of its own, so both are released.
        QCOMPARE(QuorlRect_Release(found), 1);
        QCOMPARE(QuorlRect_Release(scaled), 1);
        QCOMPARE(QuorlImage_Release(face), 1);
        QCOMPARE(QuorlImage_Release(noFace), 1);
    }
};

// The guiless main creates a QCoreApplication, which is enough here: QImage works without a GUI
// application.
QTEST_GUILESS_MAIN(QuorlDllFramesTest)
#include "tst_quorldll_frames.moc"
