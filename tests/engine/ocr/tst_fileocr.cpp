/*
 * Asks the service, as a page would, to recognise text in an image file and checks the reply for
 * each state of the library. The library file beside the service's program is left, removed or
 * replaced before the page opens. After the command the rig is stopped, and its trace shows
 * whether the library was called and freed again. Failures split in two: VLBaseOCRD_fail when the
 * recognition call was made, VLBaseOCRD_initFail when it could not be.
 */
#include "rigtrace.h"
#include "stillpage.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

// Recognition of an image file by the face and OCR library: loaded from the
// program's folder for each request, absent, without a device or a function.
class FileOcrTest : public QObject
{
    Q_OBJECT
private slots:
    void recogniseImageFile_data();
    void recogniseImageFile();
};

namespace {

enum class Library { Present, Absent, WithoutOcrResult };

}  // namespace

// Lets the enum travel through a test data column; it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Library)

void FileOcrTest::recogniseImageFile_data()
{
    QTest::addColumn<QString>("fileName");  // below the test's folder; empty: an empty argument
    QTest::addColumn<Library>("library");
    QTest::addColumn<QJsonObject>("faceLibrary");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("recognition");  // VLGetOcrResult is called

    const QJsonObject text{{"ocrText", "姓名 李雷 No. 4711"}};
    QTest::newRow("text") << "/card.png" << Library::Present << text
                          << QStringList{"VLBaseOCR_success:姓名 李雷 No. 4711"} << true;
    // The path leads to the same image, but tidying it would change the string that the trace is
    // compared with.
    QTest::newRow("path passed unchanged") << "//sub/../card.png" << Library::Present << text
                                           << QStringList{"VLBaseOCR_success:姓名 李雷 No. 4711"} << true;
    QTest::newRow("empty result") << "/card.png" << Library::Present << QJsonObject{{"ocrText", ""}}
                                  << QStringList{"VLBaseOCRD_fail"} << true;
    // Recognition is expected here: the library is handed the path even though no such file
    // exists.
    QTest::newRow("no readable image") << "/missing.png" << Library::Present << text << QStringList{"VLBaseOCRD_fail"}
                                       << true;
    QTest::newRow("no recognition device") << "/card.png" << Library::Present << QJsonObject{{"ocrDevices", 0}}
                                           << QStringList{"VLBaseOCRD_initFail"} << false;
    QTest::newRow("library absent") << "/card.png" << Library::Absent << text << QStringList{"VLBaseOCRD_initFail"}
                                    << false;
    // A build without the recognition call is answered like one without a device.
    QTest::newRow("library without VLGetOcrResult")
        << "/card.png" << Library::WithoutOcrResult << text << QStringList{"VLBaseOCRD_initFail"} << false;
    // An empty path gets no reply at all, not even a failure.
    QTest::newRow("empty argument") << "" << Library::Present << text << QStringList() << false;
}

void FileOcrTest::recogniseImageFile()
{
    QFETCH(QString, fileName);
    QFETCH(Library, library);
    QFETCH(QJsonObject, faceLibrary);
    QFETCH(QStringList, expected);
    QFETCH(bool, recognition);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder must exist for "sub/.." to resolve on disk.
    QVERIFY(QDir().mkpath(dir.path() + "/sub"));
    QImage card(64, 40, QImage::Format_RGB32);
    card.fill(Qt::white);
    QVERIFY(card.save(dir.path() + "/card.png"));
    const QString path = fileName.isEmpty() ? QString() : dir.path() + fileName;

    CameraRig rig(stillCameras(), {{"faceLibrary", faceLibrary}});
    const QString installed = rig.service().binDir() + "/libVorlix.so";
    // Also removed for the replaced library, because QFile::copy does not overwrite an existing
    // file.
    if (library != Library::Present)
        QVERIFY(QFile::remove(installed));
    if (library == Library::WithoutOcrResult)
        QVERIFY(QFile::copy(QStringLiteral(VORLIX_WITHOUT_OCR_RESULT), installed));
    auto page = openLoadedPage(rig, "");
    QVERIFY(page);

    QVERIFY(page->call("get_functionTypes", {"VLBaseOCR", path, "", ""}));
    QCOMPARE(replies(*page), expected);
    QVERIFY(rig.stop());

    const QStringList calls = traceCalls(rig, {"VLGetDevCount", "VLGetOcrResult", "VLReleaseString", "VLFreeLibrary"});
    // A library lacking the function still counts as loaded: it is opened, found unusable and must
    // be freed once.
    const bool loaded = !path.isEmpty() && library != Library::Absent;
    QCOMPARE(calls.filter("VLFreeLibrary").size(), loaded ? 1 : 0);
    QCOMPARE(calls.filter("VLGetOcrResult").size(), recognition ? 1 : 0);
    // Compares up to the closing quote of the path and leaves the result after it open.
    if (recognition)
        QVERIFY2(calls.filter("VLGetOcrResult").first().startsWith("VLGetOcrResult(\"" + path + "\")"),
                 qPrintable(calls.join('\n')));
    QCOMPARE(rig.traceErrors(), QStringList());
}

QTEST_GUILESS_MAIN(FileOcrTest)
#include "tst_fileocr.moc"
