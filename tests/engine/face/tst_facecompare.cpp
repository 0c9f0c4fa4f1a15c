/*
 * Sends face requests from a page to the running service and checks the replies together with the
 * comparison calls in the rig's trace. counterRig fixes the score that the library reports, so the
 * pictures need no real face and each expected reply follows from that number. FaceCounter joins
 * the readers, the two still cameras and a photo folder; storedStillsAndFiles works on a CameraRig
 * directly, because it takes stills. The trace grows over a whole test, so counts include the
 * calls of earlier requests. Tests that read the log do so after finish(), when the run has ended.
 */
#include "enginelogcheck.h"
#include "readerpage.h"
#include "stillpage.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QTest>

// Face comparison by the camera library through the running service: the ID card's face photo,
// base64 images, ZKIDROnline's photo files and the stored stills against each other or a camera
// frame. Scores come from the rig; the trace names the images compared, and every image taken for
// a request is given back.
class FaceCompareTest : public QObject
{
    Q_OBJECT
private slots:
    void verifyAgainstTheIdPhoto_data();
    void verifyAgainstTheIdPhoto();
    void verifyAfterALayoutImage_data();
    void verifyAfterALayoutImage();
    void base64Scores_data();
    void base64Scores();
    void zkidrOnlinePhotoOrder_data();
    void zkidrOnlinePhotoOrder();
    void storedStillsAndFiles();
    void missingImages_data();
    void missingImages();
};

namespace {

// Must stay above secrets, which is built from it: objects in one source file are initialised in
// the order of their definition.
const QStringList holder = idCardHolder();
const QStringList secrets = idCardSecrets(holder);

// The general failure, for a missing frame or for base64 that is no image. The next text, which
// differs only in "idimage", is expected in one case: none of the photo files could be loaded.
const QString imageFailed = QStringLiteral("get image failed! try again");
const QString idImageFailed = QStringLiteral("get idimage failed! try again");
// Valid base64 of plain text, so that decoding works and the failure comes from loading the bytes
// as an image.
const QString notAnImage =
    QString::fromLatin1(QByteArray("these are plain words, not the bytes of any image").toBase64());

// The score is what the library call returns, before the service adds to it or caps it; -1 stands
// for a comparison that was not possible. Without a card the reader is still there but holds null.
QJsonObject counterRig(int score, bool cardOnReader = true)
{
    QJsonObject rig = idReader(cardOnReader ? QJsonValue(card(holder)) : QJsonValue(QJsonValue::Null));
    rig.insert("faceComparison", QJsonObject{{"score", score}});
    return rig;
}

// One flat colour is enough, since the score never depends on the pixels.
QImage facePicture()
{
    QImage image(204, 252, QImage::Format_RGB32);
    image.fill(QColor(0xc0, 0x80, 0x60));
    return image;
}

// A JPEG face as the page sends it: base64 that starts with "/9j/", which the log check looks for.
QString faceBase64()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    facePicture().save(&buffer, "JPG");
    return QString::fromLatin1(bytes.toBase64());
}

// The content follows the suffix, BMP for ".bmp" and JPEG otherwise. It returns what writeFile
// gives back, which callers use as the path in a request or check for being empty.
QString writeFace(const QString &path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    facePicture().save(&buffer, path.endsWith(QLatin1String(".bmp")) ? "BMP" : "JPG");
    return writeFile(path, bytes);
}

// A counter with the two still cameras, the ID reader and ZKIDROnline's photo folder inside the
// test's own home.
struct FaceCounter
{
    explicit FaceCounter(const QJsonObject &readers)
        : counter(readers, stillCameras())
    {
        QDir().mkpath(zkidrOnlineFolder());
        // Set in the constructor, so before open(): a process takes over its environment when it
        // starts, and a later change would not reach it.
        counter.rig.service().setEnvironment(QStringLiteral("QUORL_ZKIDRONLINE_DIR"), zkidrOnlineFolder());
    }
    QString zkidrOnlineFolder() { return counter.rig.service().homeDir() + QStringLiteral("/ZKIDROnline/bin"); }
    // A page with the mode's videos open; none for an empty mode.
    std::unique_ptr<PageClient> open(const QString &mode)
    {
        auto page = counter.open();
        // A page whose "html_loaded" fails is given back as null, so the QVERIFY(page) in each
        // test covers both steps. With an empty mode the call is left out and no video opens.
        if (page && !mode.isEmpty() && !page->call(QStringLiteral("html_loaded"), {mode}))
            return nullptr;
        return page;
    }
    // Reads the trace from its beginning, so a second request adds to the list and does not
    // replace it.
    QStringList comparisons() const { return traceCalls(counter.rig, {"QuorlGlobal_DiscernFaceDetect"}); }
    // Counts attempts, not successes: a read with no card on the reader is included.
    int cardReads() const { return traceCalls(counter.rig, {"QuorlGlobal_ReadIdCard"}).size(); }

    ReaderCounter counter;
};

// The card replies by their tags only; every other reply whole.
QStringList tagsOf(const QStringList &replies)
{
    // Cuts a card reply after its first colon, so "IDcardInfo:" and all that follows becomes
    // "IDcardInfo:". A result such as "success! Similarity degree:50" also has a colon but must
    // stay whole, as its number is what the tests check.
    QStringList tags;
    for (const QString &reply : replies) {
        const bool cardReply =
            reply.startsWith(QLatin1String("IDcardInfo:")) || reply.startsWith(QLatin1String("idFaceInfo:"));
        tags << (cardReply ? reply.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':') : reply);
    }
    return tags;
}

// True when the command dispatcher logged the request exactly so, on entry and on its end.
bool commandLogged(const QString &log, const QString &text)
{
    // Each line must appear exactly once. The quoting keeps the search for the entry line from
    // also finding the end line, whose text goes on with ":done".
    const QString dispatcher = QStringLiteral("getFunctionTypes");
    return engineLines(log, dispatcher, quoted(text)).size() == 1
           && engineLines(log, dispatcher, quoted(text + QStringLiteral(":done"))).size() == 1;
}

// How the log shows a base64 argument.
QString loggedBase64(const QString &base64)
{
    // Counts the characters of the base64 text, not the bytes it decodes to.
    return QStringLiteral("[base64, %1 characters]").arg(base64.size());
}

// The image handle a traced call gave ("image#7"), or the first one it was given.
QString resultHandle(const QString &call)
{
    // Takes what follows " = " in the traced call, so a call ending in ") = image#7" gives
    // "image#7".
    return call.section(QStringLiteral(" = "), 1);
}
QString firstArgument(const QString &call)
{
    // Takes the text after the first bracket up to the next space:
    // "QuorlGlobal_DiscernFaceDetect(image#7 (ID photo kind 1), ..." gives "image#7". It relies on
    // a description following the handle.
    return call.section(QLatin1Char('('), 1).section(QLatin1Char(' '), 0, 0);
}

}  // namespace

// This check adds 10 to the score, caps the sum at 100 and passes from 50 on: 40 gives 50 and
// passes, 39 gives 49 and fails, 95 gives 105 and is shown as 100. A score of -1 gets no addition
// but a reply of its own.
void FaceCompareTest::verifyAgainstTheIdPhoto_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("photoKept");
    QTest::addColumn<int>("camera");
    QTest::newRow("40 shown as 50 passes") << "two" << 40 << "success! Similarity degree:50" << false << 1;
    QTest::newRow("39 shown as 49 fails") << "two" << 39 << "fail! Similarity degree:49" << true << 1;
    QTest::newRow("95 shown as 100") << "two" << 95 << "success! Similarity degree:100" << false << 1;
    QTest::newRow("no comparison possible") << "two" << -1 << "face Matching failed!" << true << 1;
    // With only the primary video open the frame comes from camera 0; in the other rows the
    // secondary, camera 1, is used.
    QTest::newRow("primary without a secondary video")
        << "single_pri" << 40 << "success! Similarity degree:50" << false << 0;
}

// Without a photo the card is read first (with its own replies); the photo is kept for another try
// after a failure and given back after a success, so the next check reads the card again.
void FaceCompareTest::verifyAgainstTheIdPhoto()
{
    QFETCH(QString, mode);
    QFETCH(int, score);
    QFETCH(QString, reply);
    QFETCH(bool, photoKept);
    QFETCH(int, camera);
    FaceCounter face(counterRig(score));
    auto page = face.open(mode);
    QVERIFY(page);
    const QStringList first = send(*page, {QStringLiteral("verifyFaceDetect")});
    QCOMPARE(tagsOf(first), (QStringList{"IDcardInfo:", "idFaceInfo:", reply}));
    QCOMPARE(first[0], QStringLiteral("IDcardInfo:") + cardText(holder));
    // Remembers the handle of the face photo from the card, so that the later checks can tell
    // whether this very image was compared, kept or given back.
    const QString photo = resultHandle(traceCalls(face.counter.rig, {"QuorlGlobal_GetIdCardImage"}).value(0));
    // Handle numbers depend on how many images were made before, so they are removed for the
    // comparison with fixed text. The exact handle is checked separately below.
    QCOMPARE(
        withoutHandleNumbers(face.comparisons()),
        QStringList{QStringLiteral("QuorlGlobal_DiscernFaceDetect(image# (ID photo kind 1), image# (camera %1)) = %2")
                        .arg(camera)
                        .arg(score)});
    QCOMPARE(firstArgument(face.comparisons()[0]), photo);

    const QStringList second = send(*page, {QStringLiteral("verifyFaceDetect")});
    QCOMPARE(face.comparisons().size(), 2);
    if (photoKept) {
        // Only the result comes back, without card replies: the photo kept from the first try is
        // used and the card is not read again.
        QCOMPARE(second, QStringList{reply});
        QCOMPARE(face.cardReads(), 1);
        QCOMPARE(firstArgument(face.comparisons()[1]), photo);
    } else {
        QCOMPARE(tagsOf(second), (QStringList{"IDcardInfo:", "idFaceInfo:", reply}));
        QCOMPARE(face.cardReads(), 2);
        // The closing bracket belongs to the search text; without it "image#1" would also match
        // "image#12". Exactly one release is expected, neither none nor two.
        const QString released = QStringLiteral("QuorlImage_Release(%1)").arg(photo);
        QCOMPARE(traceCalls(face.counter.rig, {"QuorlImage_Release"}).filter(released).size(), 1);
        QVERIFY(firstArgument(face.comparisons()[1]) != photo);
    }
    QVERIFY(face.counter.finish(secrets));
}

// cardReads counts the read for "getIdcardImage" too. Layouts "2" and "6" leave an image that is
// no face photo, so the check reads the card a second time. Layout "1" leaves the face photo
// itself, so one read is enough and no card replies come.
void FaceCompareTest::verifyAfterALayoutImage_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("cardStays");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<int>("cardReads");
    // The rig's score of 60 plus the 10 that this check adds.
    const QString success = QStringLiteral("success! Similarity degree:70");
    QTest::newRow("front side") << "2" << true << QStringList{"IDcardInfo:", "idFaceInfo:", success} << 2;
    QTest::newRow("both sides") << "6" << true << QStringList{"IDcardInfo:", "idFaceInfo:", success} << 2;
    // The second read is tried and fails, so it counts as well: two reads, but no comparison.
    QTest::newRow("front side, card taken away")
        << "2" << false << QStringList{"singleReadIDCard_readFail", imageFailed} << 2;
    QTest::newRow("face photo at print size") << "1" << true << QStringList{success} << 1;
}

// A layout image left by "getIdcardImage" is never compared with a face: the card is read for its
// face photo, and without a card there is nothing to compare.
void FaceCompareTest::verifyAfterALayoutImage()
{
    QFETCH(QString, layout);
    QFETCH(bool, cardStays);
    QFETCH(QStringList, replies);
    QFETCH(int, cardReads);
    FaceCounter face(counterRig(60));
    auto page = face.open(QStringLiteral("two"));
    QVERIFY(page);
    QCOMPARE(send(*page, {QStringLiteral("getIdcardImage"), layout, QString(), QString()}).size(), 3);
    // The card may go only now, after the layout image has been made from it; the check that
    // follows finds an empty reader.
    if (!cardStays)
        face.counter.change(counterRig(60, false));
    QCOMPARE(tagsOf(send(*page, {QStringLiteral("verifyFaceDetect")})), replies);
    QCOMPARE(face.cardReads(), cardReads);
    const QStringList expected =
        cardStays ? QStringList{"QuorlGlobal_DiscernFaceDetect(image# (ID photo kind 1), image# (camera 1)) = 60"}
                  : QStringList();
    QCOMPARE(withoutHandleNumbers(face.comparisons()), expected);
    QVERIFY(face.counter.finish(secrets));
}

// The pass mark is 50 as in the check against the card, but nothing is added here: 50 passes and
// 49 fails. Of 120 only 100 is shown. In the last row no video is open, which works because both
// images come with the request.
void FaceCompareTest::base64Scores_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("secondImage");
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("reply");
    QTest::newRow("50 passes") << "two" << true << 50 << "success! Similarity degree:50";
    QTest::newRow("49 fails") << "two" << true << 49 << "fail! Similarity degree:49";
    QTest::newRow("120 shown as 100") << "two" << false << 120 << "success! Similarity degree:100";
    QTest::newRow("no comparison possible") << "two" << false << -1 << "face Matching failed!";
    QTest::newRow("two images need no camera") << "" << true << 80 << "success! Similarity degree:80";
}

// The score as it is, capped at 100; with a second image the camera is never used. Neither image
// reaches the log: the dispatcher's line shows their lengths.
void FaceCompareTest::base64Scores()
{
    QFETCH(QString, mode);
    QFETCH(bool, secondImage);
    QFETCH(int, score);
    QFETCH(QString, reply);
    FaceCounter face(counterRig(score));
    auto page = face.open(mode);
    QVERIFY(page);
    const QString image = faceBase64();
    // Without a second image the argument stays empty, and the camera frame takes its place in the
    // comparison.
    const QStringList request = {QStringLiteral("imageBase64Matching"), image, secondImage ? image : QString(),
                                 QString()};
    QCOMPARE(send(*page, request), QStringList{reply});
    QCOMPARE(withoutHandleNumbers(face.comparisons()),
             QStringList{QStringLiteral("QuorlGlobal_DiscernFaceDetect(image# (base64), image# (%1)) = %2")
                             .arg(secondImage ? QStringLiteral("base64") : QStringLiteral("camera 1"))
                             .arg(score)});
    QCOMPARE(face.cardReads(), 0);
    QVERIFY(face.counter.finish(secrets));
    const QString log = face.counter.rig.service().logText();
    // The logged text joins the command and its arguments with semicolons, so the empty last
    // argument shows as the final semicolon, and an empty second image as two in a row.
    QVERIFY(commandLogged(log, QStringLiteral("imageBase64Matching;%1;%2;")
                                   .arg(loggedBase64(image), secondImage ? loggedBase64(image) : QString())));
    // A piece of 32 characters from the middle also finds a copy that was logged only in part.
    QVERIFY(!log.contains(image.mid(image.size() / 2, 32)));
}

// The tried column lists the files up to and including the first that loads. In the compared
// column "%1" stands for the folder, which is known only once the test runs; an empty text means
// that no photo was found.
void FaceCompareTest::zkidrOnlinePhotoOrder_data()
{
    QTest::addColumn<QStringList>("files");  // a name ending in "!" is a file that is no image
    QTest::addColumn<bool>("base64");
    QTest::addColumn<QStringList>("tried");
    QTest::addColumn<QString>("compared");
    QTest::newRow("zp.jpg first") << QStringList{"zp.jpg", "zp.bmp", "Temp.jpg"} << false << QStringList{"zp.jpg"}
                                  << "file \"%1/zp.jpg\"";
    QTest::newRow("zp.jpg missing") << QStringList{"zp.bmp", "Temp.jpg"} << false << QStringList{"zp.jpg", "zp.bmp"}
                                    << "file \"%1/zp.bmp\"";
    // A file that exists but cannot be loaded is treated like a missing one: the search goes on
    // with zp.bmp.
    QTest::newRow("zp.jpg no image") << QStringList{"zp.jpg!", "zp.bmp"} << false << QStringList{"zp.jpg", "zp.bmp"}
                                     << "file \"%1/zp.bmp\"";
    QTest::newRow("Temp.jpg last") << QStringList{"Temp.jpg"} << false << QStringList{"zp.jpg", "zp.bmp", "Temp.jpg"}
                                   << "file \"%1/Temp.jpg\"";
    QTest::newRow("none") << QStringList() << false << QStringList{"zp.jpg", "zp.bmp", "Temp.jpg"} << "";
    // An image in the request takes the place of the files; zp.jpg is there but no load of it may
    // appear in the trace.
    QTest::newRow("base64 instead of the files") << QStringList{"zp.jpg"} << true << QStringList() << "base64";
}

// The first photo file the library can load, in the fixed order, against the secondary camera;
// the score as it is (no addition).
void FaceCompareTest::zkidrOnlinePhotoOrder()
{
    QFETCH(QStringList, files);
    QFETCH(bool, base64);
    QFETCH(QStringList, tried);
    QFETCH(QString, compared);
    // 45 tells the two ways of scoring apart: as it is it fails, whereas with the 10 added in the
    // card check it would be 55 and pass.
    FaceCounter face(counterRig(45));
    const QString folder = face.zkidrOnlineFolder();
    for (const QString &file : files) {
        // The mark is cut off the name, and the file gets plain text for its content.
        if (file.endsWith(QLatin1Char('!')))
            writeFile(folder + QLatin1Char('/') + file.chopped(1), "no image");
        else
            QVERIFY(!writeFace(folder + QLatin1Char('/') + file).isEmpty());
    }
    auto page = face.open(QStringLiteral("two"));
    QVERIFY(page);
    const QString image = base64 ? faceBase64() : QString();
    const QStringList request = {QStringLiteral("ZKIDROnlineFace"), image, QString(), QString()};
    const QStringList answer = send(*page, request);
    QStringList triedPaths;
    for (const QString &name : tried)
        triedPaths << QStringLiteral("QuorlGlobal_CreateImageFromFile(\"%1/%2\", 0)").arg(folder, name);
    // The part after " = " is removed, since it differs between failed and successful loads. What
    // remains shows which files were tried and in what order.
    QStringList loads = traceCalls(face.counter.rig, {"QuorlGlobal_CreateImageFromFile"});
    for (QString &load : loads)
        load = load.section(QStringLiteral(" = "), 0, 0);
    QCOMPARE(loads, triedPaths);
    if (compared.isEmpty()) {
        // The only case with the "idimage" text; bad base64 in the same request gets the general
        // one.
        QCOMPARE(answer, QStringList{idImageFailed});
        QCOMPARE(face.comparisons(), QStringList());
    } else {
        QCOMPARE(answer, QStringList{"fail! Similarity degree:45"});
        QCOMPARE(withoutHandleNumbers(face.comparisons()),
                 QStringList{QStringLiteral("QuorlGlobal_DiscernFaceDetect(image# (%1), image# (camera 1)) = 45")
                                 .arg(compared.arg(folder))});
    }
    QVERIFY(face.counter.finish(secrets));
    const QString logged = base64 ? loggedBase64(image) : QString();
    // Without base64 the three arguments are empty and the logged text is "ZKIDROnlineFace;;;".
    QVERIFY(commandLogged(face.counter.rig.service().logText(), QStringLiteral("ZKIDROnlineFace;%1;;").arg(logged)));
}

// The stored stills are compared while both exist and stay stored; two files are compared and
// given back; a file that cannot be loaded ends the request without a reply.
void FaceCompareTest::storedStillsAndFiles()
{
    CameraRig rig(stillCameras(), counterRig(120));
    auto page = openLoadedPage(rig, QStringLiteral("two"));
    QVERIFY(page);
    const QStringList stored = {QStringLiteral("imageMatching"), QString(), QString(), QString()};
    QVERIFY(!takeStill(*page, QStringLiteral("primaryDev_")).isNull());
    // One still is not enough: with the secondary one missing the request ends in silence.
    QCOMPARE(send(*page, stored), QStringList());
    QVERIFY(!takeStill(*page, QStringLiteral("subDev_")).isNull());
    QCOMPARE(send(*page, stored), QStringList{"success! Similarity degree:100"});
    const QString folder = rig.photoFolder();
    // A single path is not enough to compare files, so it is ignored and the stored stills are
    // used again.
    QCOMPARE(
        send(*page, {QStringLiteral("imageMatching"), folder + QStringLiteral("/ignored.jpg"), QString(), QString()}),
        QStringList{"success! Similarity degree:100"});
    const QStringList stills = traceCalls(rig, {"QuorlGlobal_DiscernFaceDetect"});
    QCOMPARE(stills.size(), 2);
    // Compared with their handle numbers, which proves that the second request used the same two
    // images and that the first had not given them back.
    QCOMPARE(stills[0], stills[1]);
    QCOMPARE(withoutHandleNumbers({stills[0]}),
             QStringList{"QuorlGlobal_DiscernFaceDetect(image# (camera 0), image# (camera 1)) = 120"});

    const QString first = writeFace(folder + QStringLiteral("/a.jpg"));
    const QString second = writeFace(folder + QStringLiteral("/b.bmp"));
    QCOMPARE(send(*page, {QStringLiteral("imageMatching"), first, second, QString()}),
             QStringList{"success! Similarity degree:100"});
    // Skips the two comparisons of the stills, leaving the one made from the files. Their order in
    // the trace is that of the arguments.
    QCOMPARE(
        withoutHandleNumbers(traceCalls(rig, {"QuorlGlobal_DiscernFaceDetect"}).mid(2)),
        QStringList{QStringLiteral("QuorlGlobal_DiscernFaceDetect(image# (file \"%1\"), image# (file \"%2\")) = 120")
                        .arg(first, second)});
    // Tried with the second file missing and then with the first. Both stills are still stored,
    // yet the request does not fall back on them: the count stays at 3, two for the stills and one
    // for the files.
    QCOMPARE(send(*page, {QStringLiteral("imageMatching"), first, folder + QStringLiteral("/missing.jpg"), QString()}),
             QStringList());
    QCOMPARE(send(*page, {QStringLiteral("imageMatching"), folder + QStringLiteral("/missing.jpg"), second, QString()}),
             QStringList());
    QCOMPARE(traceCalls(rig, {"QuorlGlobal_DiscernFaceDetect"}).size(), 3);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void FaceCompareTest::missingImages_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QJsonObject>("rig");
    QTest::addColumn<QStringList>("request");  // "%face" is a face as base64, "%zk" ZKIDROnline's folder
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<int>("cardReads");
    // Videos open normally here, but taking a frame from them fails. The score of 90 would pass,
    // so a comparison made by mistake would show up as a success.
    QJsonObject noFrames = counterRig(90);
    noFrames.insert("fail", QJsonObject{{"QuorlVideo_CreateImage", true}});
    const QJsonObject counter = counterRig(90);
    const QStringList verify = {"verifyFaceDetect"};
    // Without a video the request ends before the card is read, and without a reply.
    QTest::newRow("verify without a video") << "" << counter << verify << QStringList() << 0;
    QTest::newRow("verify without a card")
        << "two" << counterRig(90, false) << verify << QStringList{"singleReadIDCard_readFail", imageFailed} << 1;
    // The card comes before the frame, so its two replies are already out when the frame fails.
    QTest::newRow("verify without a frame")
        << "two" << noFrames << verify << QStringList{"IDcardInfo:", "idFaceInfo:", imageFailed} << 1;
    // The first image is required: a good second one does not replace it, and the page is told
    // nothing.
    QTest::newRow("base64 empty") << "two" << counter << QStringList{"imageBase64Matching", "", "%face", ""}
                                  << QStringList() << 0;
    QTest::newRow("base64 that is no image")
        << "two" << counter << QStringList{"imageBase64Matching", notAnImage, "", ""} << QStringList{imageFailed} << 0;
    QTest::newRow("second base64 that is no image")
        << "two" << counter << QStringList{"imageBase64Matching", "%face", notAnImage, ""} << QStringList{imageFailed}
        << 0;
    // The check against the card makes do with the primary camera in this mode; this request needs
    // the secondary and fails without it. The same holds for ZKIDROnlineFace below.
    QTest::newRow("base64 without a secondary video")
        << "single_pri" << counter << QStringList{"imageBase64Matching", "%face", "", ""} << QStringList{imageFailed}
        << 0;
    QTest::newRow("base64 without a frame")
        << "two" << noFrames << QStringList{"imageBase64Matching", "%face", "", ""} << QStringList{imageFailed} << 0;
    QTest::newRow("ZKIDROnline base64 that is no image")
        << "two" << counter << QStringList{"ZKIDROnlineFace", notAnImage, "", ""} << QStringList{imageFailed} << 0;
    QTest::newRow("ZKIDROnline without a secondary video")
        << "single_pri" << counter << QStringList{"ZKIDROnlineFace", "%face", "", ""} << QStringList{imageFailed} << 0;
    QTest::newRow("stills not taken") << "two" << counter << QStringList{"imageMatching", "", "", ""} << QStringList()
                                      << 0;
    // The test writes zp.jpg as plain words, so the path exists and the failure lies in loading
    // it.
    QTest::newRow("files that are no images")
        << "two" << counter << QStringList{"imageMatching", "%zk/zp.jpg", "%zk/zp.jpg", ""} << QStringList() << 0;
}

// A missing video, card, frame, image or file ends the request as the page is told, compares
// nothing and leaves no image behind.
void FaceCompareTest::missingImages()
{
    QFETCH(QString, mode);
    QFETCH(QJsonObject, rig);
    QFETCH(QStringList, request);
    QFETCH(QStringList, replies);
    QFETCH(int, cardReads);
    FaceCounter face(rig);
    // Written for each row, but only the last one names it; it lies there as a photo that cannot
    // be loaded.
    writeFile(face.zkidrOnlineFolder() + QStringLiteral("/zp.jpg"), "no image");
    auto page = face.open(mode);
    QVERIFY(page);
    for (QString &argument : request) {
        // An argument without a placeholder stays as it is. The inserted base64 cannot disturb the
        // second replacement, as its alphabet has no "%".
        argument.replace(QStringLiteral("%face"), faceBase64());
        argument.replace(QStringLiteral("%zk"), face.zkidrOnlineFolder());
    }
    QCOMPARE(tagsOf(send(*page, request)), replies);
    QCOMPARE(face.comparisons(), QStringList());
    QCOMPARE(face.cardReads(), cardReads);
    QVERIFY(face.counter.finish(secrets));
}

// No GUI application is needed: QImage can be filled, saved and loaded without one.
QTEST_GUILESS_MAIN(FaceCompareTest)
#include "tst_facecompare.moc"
