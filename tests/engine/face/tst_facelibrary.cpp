/*
 * Drives the face comparison request through the service started by a rig, whose face library
 * hands back a score chosen by the test. A case builds the rig, opens a page, writes JPEG files
 * into the rig's photo folder, sends the request and compares the replies the page received. The
 * trace then shows which library calls were made, which the replies alone cannot tell. Changes to
 * the installed library come before the page opens, and the trace errors are read after the rig
 * has stopped.
 */
#include "rigtrace.h"
#include "stillpage.h"

#include <QFile>
#include <QImage>
#include <QTest>

// "VLBaseImageMatching": two image files compared by the face library loaded from the program's
// folder. Scores from the rig; templates are always given back and the library freed.
class FaceLibraryTest : public QObject
{
    Q_OBJECT
private slots:
    void scoresAndPassMark_data();
    void scoresAndPassMark();
    void libraryNotReady_data();
    void libraryNotReady();
};

namespace {

QString writeFace(const QString &folder, const QString &name)
{
    // One flat colour is enough, because the score comes from the rig and not from the picture.
    QImage image(102, 126, QImage::Format_RGB32);
    image.fill(QColor(0xc0, 0x80, 0x60));
    const QString path = folder + QLatin1Char('/') + name;
    // A failed save gives an empty string, so a caller can test the path before sending it.
    return image.save(path, "JPG") ? path : QString();
}

QJsonObject faceLibraryRig(int score)
{
    return {{"faceLibrary", QJsonObject{{"score", score}}}};
}

}  // namespace

// Success from 80 on, the score shown as it is (above 100 too); a file without a face template
// compares as 0; a missing argument replies nothing.
void FaceLibraryTest::scoresAndPassMark_data()
{
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("80 passes") << 80 << "b.jpg" << QStringList{"VLBaseImageMatching_success:80"};
    QTest::newRow("79 fails") << 79 << "b.jpg" << QStringList{"VLBaseImageMatching_fail:79"};
    QTest::newRow("above 100 shown as is") << 130 << "b.jpg" << QStringList{"VLBaseImageMatching_success:130"};
    // The rig would answer 90, a pass, so a reply of 0 shows that its score was not used.
    QTest::newRow("no such file") << 90 << "missing.jpg" << QStringList{"VLBaseImageMatching_fail:0"};
    QTest::newRow("second missing") << 90 << "" << QStringList();
}

void FaceLibraryTest::scoresAndPassMark()
{
    QFETCH(int, score);
    QFETCH(QString, second);
    QFETCH(QStringList, expected);
    CameraRig rig(stillCameras(), faceLibraryRig(score));
    auto page = openLoadedPage(rig, QString());
    QVERIFY(page);
    const QString first = writeFace(rig.photoFolder(), "a.jpg");
    QVERIFY(!first.isEmpty());
    // An empty name has to stay an empty argument; joined to the folder it would become a path
    // that is not empty.
    const QString secondPath = second.isEmpty() ? QString() : rig.photoFolder() + '/' + second;
    // missing.jpg is deliberately left unwritten, so its path names nothing on disk.
    if (second == QLatin1String("b.jpg"))
        QVERIFY(!writeFace(rig.photoFolder(), second).isEmpty());
    QVERIFY(page->call("get_functionTypes", {"VLBaseImageMatching", first, secondPath, ""}));
    QCOMPARE(replies(*page), expected);
    // One free for one comparison: none would leave the library loaded, two would release it
    // twice. The row without a reply is left out of this check.
    if (!expected.isEmpty())
        QCOMPARE(traceCalls(rig, {"VLFreeLibrary"}).size(), 1);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// A library that cannot serve is told once and nothing follows: no template, no score.
void FaceLibraryTest::libraryNotReady_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("initFails");
    QTest::newRow("absent") << "absent" << false;
    QTest::newRow("init false") << "complete" << true;
    QTest::newRow("compare missing") << "without compare" << false;
}

void FaceLibraryTest::libraryNotReady()
{
    QFETCH(QString, library);
    QFETCH(bool, initFails);
    // 95 is above the pass mark, so a comparison that ran by mistake would show up as a success.
    QJsonObject extra = faceLibraryRig(95);
    extra.insert("fail", QJsonObject{{"VLInitFaceMgr", initFails}});
    CameraRig rig(stillCameras(), extra);
    const QString installed = rig.service().binDir() + QStringLiteral("/libVorlix.so");
    // The removal is needed for the replacement too, since QFile::copy refuses to overwrite an
    // existing file.
    if (library != QLatin1String("complete"))
        QVERIFY(QFile::remove(installed));
    if (library == QLatin1String("without compare"))
        QVERIFY(QFile::copy(QStringLiteral(VORLIX_WITHOUT_COMPARE), installed));
    auto page = openLoadedPage(rig, QString());
    QVERIFY(page);
    const QString face = writeFace(rig.photoFolder(), "a.jpg");
    QVERIFY(page->call("get_functionTypes", {"VLBaseImageMatching", face, face, ""}));
    QCOMPARE(replies(*page), QStringList{"VLBaseImageMatching_initFail"});
    QCOMPARE(traceCalls(rig, {"VLGetFaceTemplFromFile", "VLCompareFaceEx"}), QStringList());
    // An absent library was not loaded and has nothing to free. In the other two rows it was
    // loaded before it proved unusable, so it still has to be freed once.
    QCOMPARE(traceCalls(rig, {"VLFreeLibrary"}).size(), library == QLatin1String("absent") ? 0 : 1);
    // The engine goes on serving.
    QVERIFY(page->call("get_actionType", {"getVersion"}));
    // The initFail reply from before plus the one to getVersion.
    QCOMPARE(replies(*page).size(), 2);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// A core application is enough here: QImage can be filled and saved without a GUI application.
QTEST_GUILESS_MAIN(FaceLibraryTest)
#include "tst_facelibrary.moc"
