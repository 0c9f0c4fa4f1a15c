/*
 * Runs composing requests from a page client against the service and judges them by the replies,
 * the picture sent with send_priPhotoData and the files on disk. Each source has its own colour
 * (blue for the primary camera, green for the smaller secondary one, red for image files, white
 * for bare canvas), so one sampled pixel tells what landed at that spot. The _data methods fill
 * Qt's tables, and the test of the same name fetches the columns and builds a new CameraRig for
 * each row. Each test ends with rig.stop() and only then asks for traceErrors(), so the trace also
 * covers the shutdown.
 */
#include "rigtrace.h"
#include "stillpage.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Stills composed side by side and stacked, images lifted onto an A4 page, whitened
// stills and flattened books, through the running service on the stand-in library.
class CompositionTest : public QObject
{
    Q_OBJECT
private slots:
    void bothCamerasSideBySide_data();
    void bothCamerasSideBySide();
    void stackedInTwoPresses();
    void pageCloseForgetsTheFirstPress();
    void failedCaptureWaitsForTheNextPress_data();
    void failedCaptureWaitsForTheNextPress();
    void canvasThatCannotBeMade_data();
    void canvasThatCannotBeMade();
    void liftOntoPage_data();
    void liftOntoPage();
    void liftLeavesThePendingNameAndMissingSources();
    void whitenThenSave();
    void bookFlat_data();
    void bookFlat();
};

namespace {

// Expected wherever no image covers the canvas, and for the background of a whitened still.
const QString white = QStringLiteral("#ffffff");
// Fill of the files to be lifted; it has to stay far from white, because the lift test tells image
// from page by colour alone.
const QString red = QStringLiteral("#e02020");

// A blue primary camera at 640 x 480 and a smaller green secondary one at 320 x 240.
QJsonArray unevenCameras()
{
    // The sizes differ on purpose: side by side the widths add up (640 + 10 + 320 = 970) while the
    // height is that of the taller image, 480, which leaves white canvas below the smaller one.
    return {camera(QStringLiteral("USB视频设备 A"), 1, blue, resolutions({{640, 480}})),
            camera(QStringLiteral("USB视频设备 B"), 2, green, resolutions({{320, 240}}))};
}

// Uses the last reply, so call it before any later request can answer. Without a reply the path is
// null, the QImage loaded from it is null as well, and showsColour then returns false instead of
// reading a pixel.
QString lastSavedPath(const PageClient &page)
{
    const QStringList got = replies(page);
    return got.isEmpty() ? QString() : savedPath(got.last());
}

bool showsColour(const QImage &image, QPoint at, const QString &colour)
{
    // The bounds test must come first, since QImage::pixel gives no meaningful colour outside the
    // image. A null or too small image therefore counts as the wrong colour.
    return image.rect().contains(at) && nearColour(image.pixel(at), colour);
}

// The format is PNG whatever the suffix says, so the row with "scan.jpg" lifts PNG data under a
// .jpg name. PNG also keeps the fill colour exact up to the edge.
void writeImage(const QString &path, QSize size, const QString &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(colour));
    // QImage::save creates no folders, and one lift row puts its source in "scans.2024/".
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY(image.save(path, "PNG"));
}

}  // namespace

void CompositionTest::bothCamerasSideBySide_data()
{
    // The mode is handed to openLoadedPage and also picks the branch of checks in the test.
    QTest::addColumn<QString>("mode");
    QTest::newRow("two cameras") << "two";
    QTest::newRow("primary camera only") << "one";
}

// With one camera the page's primary still stays for its save action.
void CompositionTest::bothCamerasSideBySide()
{
    QFETCH(QString, mode);
    CameraRig rig(unevenCameras());
    auto page = openLoadedPage(rig, mode);
    QVERIFY(page);
    // Fills the primary slot before the request. With one camera this still must survive the
    // request and be what the later save writes; with two it must be gone afterwards. Clearing the
    // signals lets the counts below start at zero.
    QVERIFY(!takeStill(*page, "primaryDev_").isNull());
    page->clearSignals();

    QVERIFY(page->call("get_actionType", {"imageBothBlend"}));
    if (mode == QLatin1String("one")) {
        QCOMPARE(replies(*page), QStringList());
        QCOMPARE(page->signalCount("send_priPhotoData"), 0);
        QVERIFY(page->call("get_actionType", {"savePhotoPriDev"}));
        QVERIFY(showsColour(QImage(lastSavedPath(*page)), QPoint(600, 400), blue));
    } else {
        QCOMPARE(page->signalCount("send_priPhotoData"), 1);
        const QImage sent = decodeImage(page->signalTexts("send_priPhotoData").first());
        const QImage saved(lastSavedPath(*page));
        QCOMPARE(QFileInfo(lastSavedPath(*page)).absolutePath(), rig.photoFolder());
        // The picture sent and the file saved must pass the same probes. The primary covers x 0 to
        // 639, the gap 640 to 649 and the secondary 650 to 969 for y 0 to 239. So x 645 lies in
        // the gap, (950, 200) on the secondary and (950, 300) below it.
        for (const QImage &composed : {sent, saved}) {
            QCOMPARE(composed.size(), QSize(640 + 10 + 320, 480));
            QVERIFY(showsColour(composed, QPoint(600, 400), blue));
            QVERIFY(showsColour(composed, QPoint(645, 400), white));
            QVERIFY(showsColour(composed, QPoint(950, 200), green));
            QVERIFY(showsColour(composed, QPoint(950, 300), white));
        }
        // The slot was used up: there is nothing left to save.
        QVERIFY(page->call("get_actionType", {"savePhotoPriDev"}));
        // The one reply is the composition's own; the save on the emptied slot adds none.
        QCOMPARE(replies(*page).size(), 1);
    }
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// The first press only keeps its image and stays silent; the second takes another, stacks the two
// and answers. The name set beforehand is used for the composed file, in the photo folder with
// ".jpg" added.
void CompositionTest::stackedInTwoPresses()
{
    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    QVERIFY(page->call("set_configValue", {"set_saveName:stacked"}));
    page->clearSignals();

    QVERIFY(page->call("get_actionType", {"imageBlend"}));
    QCOMPARE(replies(*page), QStringList());
    QCOMPARE(page->signalCount("send_priPhotoData"), 0);

    QVERIFY(page->call("get_actionType", {"imageBlend"}));
    QCOMPARE(replies(*page), QStringList{"savePhoto_success:" + rig.photoFolder() + "/stacked.jpg"});
    const QImage saved(rig.photoFolder() + "/stacked.jpg");
    // The first image fills rows 0 to 479, the gap 480 to 489 and the second image 490 to 969. The
    // probes at y 400, 485 and 900 hit one part each.
    QCOMPARE(saved.size(), QSize(640, 480 + 10 + 480));
    QCOMPARE(decodeImage(page->signalTexts("send_priPhotoData").first()).size(), saved.size());
    QVERIFY(showsColour(saved, QPoint(600, 400), blue));
    QVERIFY(showsColour(saved, QPoint(600, 485), white));
    QVERIFY(showsColour(saved, QPoint(600, 900), blue));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// After "closeSignal" the next press counts as a first one again: it is silent, and only the press
// after it answers. Had the first image been kept, the reply would already be there when the empty
// list is checked.
void CompositionTest::pageCloseForgetsTheFirstPress()
{
    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    QVERIFY(page->call("get_actionType", {"imageBlend"}));
    QVERIFY(page->call("get_actionType", {"closeSignal"}));
    QVERIFY(page->call("get_actionType", {"imageBlend"}));
    QCOMPARE(replies(*page), QStringList());
    QVERIFY(page->call("get_actionType", {"imageBlend"}));
    QCOMPARE(replies(*page).size(), 1);
    QVERIFY(replies(*page).first().startsWith("savePhoto_success:"));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void CompositionTest::failedCaptureWaitsForTheNextPress_data()
{
    // The flag decides when the failure begins, before the first press or between the two. If the
    // first capture failed, no image is held, so the second press has to try for the first image
    // again and fails as well.
    QTest::addColumn<bool>("firstPressFails");
    QTest::newRow("second capture fails") << false;
    QTest::newRow("first and its retake fail") << true;
}

// A press that cannot take its image answers nothing and saves nothing; the next
// press completes the composition with both halves.
void CompositionTest::failedCaptureWaitsForTheNextPress()
{
    QFETCH(bool, firstPressFails);
    // Names the library call that the rig makes fail; here it is the capture from a video, not the
    // making of a canvas.
    const QJsonObject failing{{"fail", QJsonObject{{"QuorlVideo_CreateImage", true}}}};
    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);

    if (firstPressFails) {
        rig.write(stillCameras(), failing);
        // The press must not run before the service side has loaded the changed rig, or it could
        // still capture successfully.
        QVERIFY(rig.waitForRigLoaded());
    }
    QVERIFY(page->call("get_actionType", {"imageBlend"}));
    if (!firstPressFails) {
        rig.write(stillCameras(), failing);
        QVERIFY(rig.waitForRigLoaded());
    }
    QVERIFY(page->call("get_actionType", {"imageBlend"}));
    QCOMPARE(replies(*page), QStringList());
    QCOMPARE(page->signalCount("send_priPhotoData"), 0);
    QVERIFY(QDir(rig.photoFolder()).isEmpty());

    // Writing the cameras without the failing object lifts the failure. One press must now be
    // enough in both rows: with a first image held it takes the second, and with none held it
    // takes both.
    rig.write(stillCameras());
    QVERIFY(rig.waitForRigLoaded());
    QVERIFY(page->call("get_actionType", {"imageBlend"}));
    const QImage saved(lastSavedPath(*page));
    QCOMPARE(saved.size(), QSize(640, 970));
    QVERIFY(showsColour(saved, QPoint(600, 400), blue));
    QVERIFY(showsColour(saved, QPoint(600, 900), blue));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void CompositionTest::canvasThatCannotBeMade_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("presses");
    QTest::newRow("side by side") << "get_actionType" << QStringList{"imageBothBlend"} << 1;
    // Two presses, because the first one of a stack needs no canvas and would not meet the
    // failure.
    QTest::newRow("stacked") << "get_actionType" << QStringList{"imageBlend"} << 2;
    // The bare file name is turned into a full path by the test, as the folder does not exist yet
    // when the table is filled.
    QTest::newRow("lifted") << "get_functionTypes" << QStringList{"liftSizeBlend", "page.png", "", ""} << 1;
}

// Nothing is answered or saved, every handle of the request is given back, and the
// page's pending name is left for the next photo.
void CompositionTest::canvasThatCannotBeMade()
{
    QFETCH(QString, method);
    QFETCH(QStringList, arguments);
    QFETCH(int, presses);

    QTemporaryDir files;
    writeImage(files.filePath("page.png"), QSize(100, 50), red);
    // Only the lift row has a second argument; the other rows carry nothing but the action name.
    if (arguments.size() > 1)
        arguments[1] = files.filePath(arguments[1]);
    // Fails the making of an empty canvas only. Captures from the cameras go on working, which the
    // still taken at the end relies on while the failure is still in force.
    CameraRig rig(stillCameras(), {{"fail", QJsonObject{{"QuorlGlobal_CreateImage", true}}}});
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    QVERIFY(page->call("set_configValue", {"set_saveName:kept"}));
    page->clearSignals();

    for (int press = 0; press < presses; ++press)
        QVERIFY(page->call(method, arguments));
    QCOMPARE(replies(*page), QStringList());
    QCOMPARE(page->signalCount("send_priPhotoData"), 0);
    QVERIFY(QDir(rig.photoFolder()).isEmpty());
    // A lift writes beside its source and not into the photo folder, so this folder needs a check
    // of its own.
    QCOMPARE(QDir(files.path()).entryList({"*.jpg"}), QStringList());

    QVERIFY(!takeStill(*page, "primaryDev_").isNull());
    QVERIFY(page->call("get_actionType", {"savePhotoPriDev"}));
    QCOMPARE(replies(*page), QStringList{"savePhoto_success:" + rig.photoFolder() + "/kept.jpg"});
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// The page is 794 x 1122 or, turned, 1122 x 794, and an image without a position goes to (10, 10).
// At a height of 300 the turn happens between 793 and 794 wide, while 800 x 1000 stays portrait
// although it is wider than that. The placed rectangle is the visible part only, cut at the page's
// edge.
void CompositionTest::liftOntoPage_data()
{
    QTest::addColumn<QString>("source");  // below the test's folder
    QTest::addColumn<QSize>("sourceSize");
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("output");  // below the test's folder; empty: no file
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QRect>("placed");

    // From x 10 an image 793 wide would end at 803, past the page's 794, so 794 - 10 = 784 columns
    // remain visible.
    QTest::newRow("narrow: portrait") << "page.png" << QSize(793, 300) << ""
                                      << ""
                                      << "pageblend.jpg" << QSize(794, 1122) << QRect(10, 10, 784, 300);
    QTest::newRow("wide: landscape") << "page.png" << QSize(794, 300) << ""
                                     << ""
                                     << "pageblend.jpg" << QSize(1122, 794) << QRect(10, 10, 794, 300);
    QTest::newRow("tall and wide: portrait") << "page.png" << QSize(800, 1000) << ""
                                             << ""
                                             << "pageblend.jpg" << QSize(794, 1122) << QRect(10, 10, 784, 1000);
    // The size after scaling decides the orientation: 100 x 100 alone would fit a portrait page,
    // but 1000 x 500 turns it. The sides are scaled separately, without keeping the proportions.
    QTest::newRow("scaled to landscape") << "scan.jpg" << QSize(100, 100) << ""
                                         << "1000*500"
                                         << "scanblend.jpg" << QSize(1122, 794) << QRect(10, 10, 1000, 500);
    QTest::newRow("position") << "page.png" << QSize(100, 50) << "200*300"
                              << ""
                              << "pageblend.jpg" << QSize(794, 1122) << QRect(200, 300, 100, 50);
    // Without a star the whole position is dropped for the default (10, 10). The next row differs:
    // with a star each part is read on its own, so "200*y" keeps x 200 and y becomes 0.
    QTest::newRow("position without a star") << "page.png" << QSize(100, 50) << "200"
                                             << ""
                                             << "pageblend.jpg" << QSize(794, 1122) << QRect(10, 10, 100, 50);
    QTest::newRow("position y no number") << "page.png" << QSize(100, 50) << "200*y"
                                          << ""
                                          << "pageblend.jpg" << QSize(794, 1122) << QRect(200, 0, 100, 50);
    // Only the last suffix is cut before "blend.jpg" is added: "page.one.png" gives
    // "page.oneblend.jpg", and the dot in the folder name is left alone.
    QTest::newRow("dot in a folder name")
        << "scans.2024/page.one.png" << QSize(100, 50) << ""
        << ""
        << "scans.2024/page.oneblend.jpg" << QSize(794, 1122) << QRect(10, 10, 100, 50);
    // A width of 0 is refused with "savePhoto_fail!". The empty output column selects that branch
    // in the test.
    QTest::newRow("size that is none") << "page.png" << QSize(100, 50) << ""
                                       << "0*50"
                                       << "" << QSize() << QRect();
}

void CompositionTest::liftOntoPage()
{
    QFETCH(QString, source);
    QFETCH(QSize, sourceSize);
    QFETCH(QString, position);
    QFETCH(QString, size);
    QFETCH(QString, output);
    QFETCH(QSize, page);
    QFETCH(QRect, placed);

    QTemporaryDir files;
    writeImage(files.filePath(source), sourceSize, red);
    CameraRig rig(stillCameras());
    // Opened with the empty mode, which the bookFlat table calls "no video": a lift works from a
    // file and needs no camera.
    auto client = openLoadedPage(rig, QString());
    QVERIFY(client);

    QVERIFY(client->call("get_functionTypes", {"liftSizeBlend", files.filePath(source), position, size}));
    if (output.isEmpty()) {
        QCOMPARE(replies(*client), QStringList{"savePhoto_fail!"});
        QCOMPARE(QDir(files.path()).entryList({"*.jpg"}), QStringList());
    } else {
        QCOMPARE(replies(*client), QStringList{"savePhoto_success:" + files.filePath(output)});
        const QImage lifted(files.filePath(output));
        QCOMPARE(lifted.size(), page);
        // The probes stay 3 pixels inside the corners, because JPEG blurs colours at an edge. The
        // last one looks 5 rows below the image: for QRect(200, 300, 100, 50) the bottom row is
        // 349 and the probe (203, 354), which must be bare page.
        QVERIFY(showsColour(lifted, placed.topLeft() + QPoint(3, 3), red));
        QVERIFY(showsColour(lifted, placed.bottomRight() - QPoint(3, 3), red));
        QVERIFY(showsColour(lifted, placed.bottomLeft() + QPoint(3, 5), white));
    }
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// A missing source answers nothing; the page's pending name is not used by a lift
// and names the next photo.
void CompositionTest::liftLeavesThePendingNameAndMissingSources()
{
    QTemporaryDir files;
    writeImage(files.filePath("page.png"), QSize(100, 50), red);
    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    QVERIFY(page->call("set_configValue", {"set_saveName:kept"}));
    page->clearSignals();

    // A source that is not there is passed over in silence, unlike an unusable size, which answers
    // "savePhoto_fail!".
    QVERIFY(page->call("get_functionTypes", {"liftSizeBlend", files.filePath("none.png"), "", ""}));
    QCOMPARE(replies(*page), QStringList());
    QVERIFY(page->call("get_functionTypes", {"liftSizeBlend", files.filePath("page.png"), "", ""}));
    QCOMPARE(replies(*page), QStringList{"savePhoto_success:" + files.filePath("pageblend.jpg")});

    QVERIFY(!takeStill(*page, "primaryDev_").isNull());
    QVERIFY(page->call("get_actionType", {"savePhotoPriDev"}));
    // The lift's reply is still in the list, hence last() and not a comparison with the whole
    // list.
    QCOMPARE(replies(*page).last(), "savePhoto_success:" + rig.photoFolder() + "/kept.jpg");
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// The whitened still goes to the page and stays in the slot for its save.
void CompositionTest::whitenThenSave()
{
    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    // No still is taken beforehand: the request captures one itself and sends the result without a
    // text reply.
    QVERIFY(page->call("get_functionTypes", {"imageWhiten", "", "", ""}));
    QCOMPARE(replies(*page), QStringList());
    QCOMPARE(page->signalCount("send_priPhotoData"), 1);
    const QImage sent = decodeImage(page->signalTexts("send_priPhotoData").first());
    QCOMPARE(sent.size(), QSize(640, 480));
    QVERIFY(nearColour(backgroundPixel(sent), white));

    QVERIFY(page->call("get_actionType", {"savePhotoPriDev"}));
    QVERIFY(nearColour(backgroundPixel(QImage(lastSavedPath(*page))), white));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void CompositionTest::bookFlat_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("paths");  // below the test's folder; "-" for an empty argument
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("files");

    // Serves as arguments and as expected listing, so it must stay in sorted order to match the
    // sorted folder.
    const QStringList threeFiles{"in.jpg", "left.jpg", "right.jpg"};
    QTest::newRow("success") << "two" << threeFiles << QStringList{"BookFlat_success!"} << threeFiles;
    // An empty path ends the request before anything is written; even "in.jpg" must be absent.
    QTest::newRow("empty output") << "two" << QStringList{"in.jpg", "left.jpg", "-"} << QStringList() << QStringList();
    QTest::newRow("empty input") << "two" << QStringList{"-", "left.jpg", "right.jpg"} << QStringList()
                                 << QStringList();
    // The folder "none" is never created, so saving there fails. The captured input is written
    // first, and when that fails no half follows.
    QTest::newRow("input not writable") << "two" << QStringList{"none/in.jpg", "left.jpg", "right.jpg"}
                                        << QStringList{"BookFlat_saveImageFail"} << QStringList();
    // Input and left half are already on disk when the right half fails, and they stay there.
    QTest::newRow("output not writable") << "two" << QStringList{"in.jpg", "left.jpg", "none/right.jpg"}
                                         << QStringList{"BookFlat_fail!"} << QStringList{"in.jpg", "left.jpg"};
    QTest::newRow("no video") << "" << threeFiles << QStringList() << QStringList();
}

void CompositionTest::bookFlat()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, files);

    QTemporaryDir folder;
    QStringList arguments{"BookFlat"};
    // "-" has to become a truly empty argument; joined with the folder it would give a path that
    // is not empty.
    for (const QString &path : paths)
        arguments << (path == QLatin1String("-") ? QString() : folder.filePath(path));
    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig, mode);
    QVERIFY(page);

    QVERIFY(page->call("get_functionTypes", arguments));
    QCOMPARE(replies(*page), expected);
    QStringList written = QDir(folder.path()).entryList(QDir::Files);
    written.sort();
    QCOMPARE(written, files);
    if (expected == QStringList{"BookFlat_success!"}) {
        // The captured image of 640 x 480 is split down the middle into two pages of 640 / 2 = 320
        // columns.
        QCOMPARE(QImage(folder.filePath("in.jpg")).size(), QSize(640, 480));
        for (const char *half : {"left.jpg", "right.jpg"}) {
            const QImage pageImage(folder.filePath(half));
            QCOMPARE(pageImage.size(), QSize(320, 480));
            QVERIFY(nearColour(backgroundPixel(pageImage), blue));
        }
    }
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

QTEST_MAIN(CompositionTest)
#include "tst_composition.moc"
