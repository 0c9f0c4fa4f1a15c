// The PDF library: one page per readable image from its one list, failures that leave no file,
// and a list that ClearFile empties.
#include "PdfQuire.h"
#include "PlatformTestSupport.h"
#include "pdfinfo.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>

namespace {

// The array comes back by value, so a pointer taken with constData() lives only to the end of the
// full expression. Keep the call to the library in that same expression, as the tests do, and
// never store the pointer.
QByteArray utf8(const QString &path)
{
    return path.toUtf8();
}

// QImage picks the file format from the suffix of the path, so the name alone decides between
// JPEG, PNG and BMP. The path is handed back so that a call can be nested inside AddFile.
QString writeImage(const QString &path, const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    if (!image.save(path))
        qFatal("cannot write the test image");
    return path;
}

}  // namespace

class PdfQuireTest : public QObject
{
    Q_OBJECT

private slots:
    // The library keeps its list of images for the whole process, so a test that ended early could
    // leave entries behind; emptying it here gives each row a known start.
    void init()
    {
        m_bench = std::make_unique<platformtest::Bench>();
        ClearFile();
    }

    void cleanup()
    {
        // The list is emptied while the bench still exists, and the trace has to be read before
        // reset() destroys the bench it is read through.
        ClearFile();
        QCOMPARE(m_bench->traceMatching(QStringLiteral("ERROR")), QStringList());
        m_bench.reset();
    }

    // Images of any shape each get a page; files that are no image are skipped; paths come as
    // UTF-8 with either separator.
    void composesOnePagePerReadableImage_data()
    {
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<bool>("backslashes");
        QTest::addColumn<int>("pages");
        QTest::newRow("one image") << QStringList{"wide.jpg"} << false << 1;
        QTest::newRow("three shapes") << QStringList{"wide.jpg", "tall.png", "small.bmp"} << false << 3;
        QTest::newRow("backslash paths") << QStringList{"wide.jpg", "tall.png"} << true << 2;
        QTest::newRow("not an image skipped") << QStringList{"wide.jpg", "notes.txt", "tall.png"} << false << 2;
    }

    void composesOnePagePerReadableImage()
    {
        QFETCH(QStringList, images);
        QFETCH(bool, backslashes);
        QFETCH(int, pages);
        // Chinese characters and a space in the folder name make the test fail if the library
        // reads its paths in a local code page instead of UTF-8.
        const QString folder = m_bench->path(QStringLiteral("扫描 图片"));
        QVERIFY(QDir().mkpath(folder));
        writeImage(folder + "/wide.jpg", {1600, 400}, Qt::red);
        writeImage(folder + "/tall.png", {300, 2000}, Qt::green);
        writeImage(folder + "/small.bmp", {20, 30}, Qt::blue);
        writeFile(folder + "/notes.txt", "not an image");
        // Takes its argument by value because QString::replace changes the string in place; the
        // caller's path keeps its forward slashes for the later page count.
        const auto native = [backslashes](QString path) {
            return backslashes ? path.replace(QLatin1Char('/'), QLatin1Char('\\')) : path;
        };
        // AddFile has to answer 1 for notes.txt too: a file that is no image lowers the page count
        // but is not refused when it is listed.
        for (const QString &image : images)
            QCOMPARE(AddFile(utf8(native(folder + '/' + image)).constData()), 1);

        const QString pdf = folder + "/合同.pdf";
        QCOMPARE(CreatePDF(utf8(native(pdf)).constData()), 1);
        QCOMPARE(pdfPageCount(pdf), pages);
        // The trace counts the files listed, not the pages written: the row with notes.txt expects
        // "3 images" here although its PDF has 2 pages. The pattern is a regular expression, hence
        // the escaped parentheses.
        QCOMPARE(m_bench->traceMatching(QStringLiteral("CreatePDF\\(.*%1 images\\) = 1").arg(images.size())).size(), 1);
    }

    // A failed composition answers 0 and leaves whatever file was at the path untouched.
    void failsWithoutTouchingTheTarget_data()
    {
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<QString>("pdfName");
        QTest::newRow("nothing listed") << QStringList() << "out.pdf";
        QTest::newRow("only files that are no image") << QStringList{"notes.txt"} << "out.pdf";
        QTest::newRow("listed files missing") << QStringList{"gone.jpg"} << "out.pdf";
        QTest::newRow("folder missing") << QStringList{"photo.jpg"} << "no/such/folder/out.pdf";
    }

    void failsWithoutTouchingTheTarget()
    {
        QFETCH(QStringList, images);
        QFETCH(QString, pdfName);
        writeImage(m_bench->path("photo.jpg"), {200, 100}, Qt::gray);
        writeFile(m_bench->path("notes.txt"), "not an image");
        const QString pdf = m_bench->path(pdfName);
        // Earlier content can be planted only where the folder exists. In the "no/such/folder" row
        // nothing is written first, so the checks below expect no bytes and no file.
        const bool folderExists = QFileInfo(pdf).dir().exists();
        if (folderExists)
            writeFile(pdf, "earlier content");
        for (const QString &image : images)
            AddFile(utf8(m_bench->path(image)).constData());

        QCOMPARE(CreatePDF(utf8(pdf).constData()), 0);
        QCOMPARE(fileBytes(pdf), folderExists ? QByteArray("earlier content") : QByteArray());
        // The trailing star also catches names such as "out.pdf.tmp", so a partial file left
        // beside the target fails the test as well.
        QCOMPARE(QDir(m_bench->folder()).entryList({"*.pdf*"}, QDir::Files),
                 folderExists ? QStringList{"out.pdf"} : QStringList());
    }

    void refusesEmptyPaths()
    {
        QCOMPARE(AddFile(nullptr), 0);
        QCOMPARE(AddFile(""), 0);
        // With a readable image listed, the empty path is the one reason left for CreatePDF to
        // answer 0.
        AddFile(utf8(writeImage(m_bench->path("photo.jpg"), {200, 100}, Qt::gray)).constData());
        QCOMPARE(CreatePDF(nullptr), 0);
        QCOMPARE(CreatePDF(""), 0);
    }

    // The list lives from AddFile to ClearFile: a second PDF after ClearFile holds only its own images.
    void clearFileEmptiesTheList()
    {
        const QString photo = writeImage(m_bench->path("photo.jpg"), {200, 100}, Qt::gray);
        AddFile(utf8(photo).constData());
        AddFile(utf8(photo).constData());
        QCOMPARE(ClearFile(), 1);
        QCOMPARE(CreatePDF(utf8(m_bench->path("empty.pdf")).constData()), 0);

        AddFile(utf8(photo).constData());
        QCOMPARE(CreatePDF(utf8(m_bench->path("one.pdf")).constData()), 1);
        QCOMPARE(pdfPageCount(m_bench->path("one.pdf")), 1);
        // CreatePDF leaves the list as it is: a second PDF made without another AddFile again has
        // one page, not none.
        QCOMPARE(CreatePDF(utf8(m_bench->path("again.pdf")).constData()), 1);
        QCOMPARE(pdfPageCount(m_bench->path("again.pdf")), 1);
    }

    // The rig's "fail" object names the function to fail. The image is readable and the folder
    // exists, so the 0 comes from the switch, and no file may appear.
    void failureSwitchFailsCreatePdf()
    {
        m_bench->setRig({{QStringLiteral("fail"), QJsonObject{{QStringLiteral("CreatePDF"), true}}}});
        AddFile(utf8(writeImage(m_bench->path("photo.jpg"), {200, 100}, Qt::gray)).constData());
        QCOMPARE(CreatePDF(utf8(m_bench->path("out.pdf")).constData()), 0);
        QVERIFY(!QFileInfo::exists(m_bench->path("out.pdf")));
    }

private:
    std::unique_ptr<platformtest::Bench> m_bench;
};

QTEST_MAIN(PdfQuireTest)
#include "tst_pdfquire.moc"
