// PDF composition, files sent as base64 pieces and file deletion, through the running service:
// what the page gets, the files on disk, and the stand-ins' trace.
#include "camerarig.h"
#include "enginelogcheck.h"
#include "pdfinfo.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Characters of payload in a full piece, without the tag. It is a multiple of 4, so a cut falls
// between base64 groups; one full piece stands for 20971520 / 4 * 3 = 15728640 bytes.
constexpr int pieceSize = 20971520;
// The smallest size in bytes that is refused; a file one byte shorter is still sent.
constexpr qint64 refusedFileSize = 37748736;
// An upper limit only: the waits end as soon as their condition holds.
constexpr int transferTimeoutMs = 120000;
// Neither tag is the beginning of the other, so startsWith tells them apart in whichever order
// they are tested.
const QString blockTag = QStringLiteral("fileBlockBase64:");
const QString lastTag = QStringLiteral("fileBase64:");

// Repeatable pseudo-random content: the same size and seed give the same bytes, and different
// seeds keep the files of one test distinguishable. The size must fit an int, as QByteArray takes
// one here.
QByteArray patternBytes(qint64 size, int seed)
{
    QByteArray bytes(static_cast<int>(size), Qt::Uninitialized);
    quint32 state = 2654435761u * static_cast<quint32>(seed + 1);
    for (char &byte : bytes) {
        // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on each
        // platform.
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// A reply as the tests compare it: a piece as its tag and payload length, anything else as it is.
QString shape(const QString &reply)
{
    // For example "fileBase64:YWJj" becomes "last 4", which keeps a failed comparison readable
    // when the payload runs to millions of characters.
    if (reply.startsWith(blockTag))
        return QStringLiteral("block %1").arg(reply.size() - blockTag.size());
    if (reply.startsWith(lastTag))
        return QStringLiteral("last %1").arg(reply.size() - lastTag.size());
    return reply;
}

QStringList shapes(const QStringList &replies)
{
    QStringList shown;
    for (const QString &reply : replies)
        shown << shape(reply);
    return shown;
}

// The files the pieces among the replies rebuild, in the order their last pieces came.
QList<QByteArray> rebuiltFiles(const QStringList &replies)
{
    // Text gathers until a closing tag arrives, so pieces with no last piece after them yield no
    // file. Replies with other tags are passed over. Pieces of two files mixed together would be
    // decoded as one text and fail the comparison with the originals.
    QList<QByteArray> files;
    QByteArray text;
    for (const QString &reply : replies) {
        if (reply.startsWith(blockTag)) {
            text += reply.midRef(blockTag.size()).toLatin1();
        } else if (reply.startsWith(lastTag)) {
            text += reply.midRef(lastTag.size()).toLatin1();
            files << QByteArray::fromBase64(text);
            // Without this the next file would begin with the text of the one before.
            text.clear();
        }
    }
    return files;
}

// Payload lengths of a file's pieces: every piece full but the last.
QStringList pieceShapes(qint64 fileSize)
{
    // Base64 turns each started group of 3 bytes into 4 characters: 100 bytes give 102 / 3 = 34
    // groups, 136 characters. An empty file gives 0 and so a single "last 0".
    qint64 chars = (fileSize + 2) / 3 * 4;
    QStringList expected;
    // The comparison is strict so that a text of exactly one piece is listed as the last one, not
    // as a block followed by an empty piece.
    for (; chars > pieceSize; chars -= pieceSize)
        expected << QStringLiteral("block %1").arg(pieceSize);
    expected << QStringLiteral("last %1").arg(chars);
    return expected;
}

bool isEngineLine(const QString &log, const QString &item)
{
    return !engineLines(log, QStringLiteral("getFunctionTypes"), item).isEmpty();
}

// The camera library's memory calls among the traced lines, by name, in the order they were made.
QStringList memoryCalls(const QStringList &traceLines)
{
    // The space before the name and the bracket after it make the pattern match a whole call name,
    // not part of a longer one.
    static const QRegularExpression call(QStringLiteral(
        " (QuorlGlobal_CreateMemoryFromFile|QuorlMemory_GetBase64|QuorlGlobal_DestroyString|QuorlMemory_Release)\\("));
    QStringList names;
    for (const QString &line : traceLines) {
        const QRegularExpressionMatch found = call.match(line);
        if (found.hasMatch())
            names << found.captured(1);
    }
    return names;
}

}  // namespace

// Each test row gets a new rig and page, while the temporary folder lives as long as the test
// object. Files from earlier rows therefore remain in it, and names meant to be missing, such as
// missing.jpg or gone.png, must not be written by another test.
class FileTransferTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The rig gets an empty camera list; these requests work on files alone.
        m_rig = std::make_unique<CameraRig>(QJsonArray{});
        QVERIFY(m_rig->start());
        m_page = m_rig->openPage();
        QVERIFY(m_page);
        QVERIFY(m_files.isValid());
    }

    // Every case ends with the service stopped, and no handle or text of the camera library used
    // after release, released twice or left alive.
    void cleanup()
    {
        // The page goes before the service it talks to. The rig itself is kept to the end, because
        // the exit code and the trace are read through it after the stop, when handles left alive
        // can be told.
        m_page.reset();
        QVERIFY(m_rig->stop());
        QCOMPARE(m_rig->service().exitCode(), 0);
        QCOMPARE(m_rig->traceErrors(), QStringList());
        m_rig.reset();
    }

    void composePdf_data()
    {
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<bool>("givenFolder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<int>("pages");
        QTest::newRow("several images") << QStringList{"a.jpg", "b.png", "c.jpg"} << true << "合同 1"
                                        << "^合同 1\\.pdf$" << 3;
        QTest::newRow("a missing image is skipped") << QStringList{"a.jpg", "missing.jpg"} << true << "x"
                                                    << "^x\\.pdf$" << 1;
        // The suffix is added whatever the name already ends with.
        QTest::newRow("name ending in .pdf") << QStringList{"a.jpg"} << true << "x.pdf"
                                             << "^x\\.pdf\\.pdf$" << 1;
        // The time cannot be known beforehand, so only its form is checked: eight digits, a hyphen
        // and six digits.
        QTest::newRow("default folder, time-stamped name") << QStringList{"b.png"} << false << ""
                                                           << "^\\d{8}-\\d{6}\\.pdf$" << 1;
        // Zero pages selects the failure branch of the test, which does not look at the expected
        // name.
        QTest::newRow("every image missing") << QStringList{"missing.jpg", "gone.png"} << true << "x"
                                             << "" << 0;
    }

    void composePdf()
    {
        QFETCH(QStringList, images);
        QFETCH(bool, givenFolder);
        QFETCH(QString, name);
        QFETCH(QString, expectedName);
        QFETCH(int, pages);
        // The images differ in size and format, and their pixels are left unset because only pages
        // are counted. All three are written for each row, even where the row queues fewer.
        QImage(640, 480, QImage::Format_RGB32).save(m_files.filePath("a.jpg"));
        QImage(300, 900, QImage::Format_RGB32).save(m_files.filePath("b.png"));
        QImage(1200, 300, QImage::Format_RGB32).save(m_files.filePath("c.jpg"));
        // Queuing a missing image is expected to succeed as a call; its absence shows only in the
        // composition.
        for (const QString &image : images)
            QVERIFY(m_page->call("get_functionTypes", {"sendPDFImgPath", m_files.filePath(image), "", ""}));
        // The test does not create this nested folder, so the service has to make it, with a space
        // and Chinese characters in its path.
        const QString folder = givenFolder ? m_files.filePath("新 文件夹/pdf") : QString();

        QVERIFY(m_page->call("get_functionTypes", {"composePDF", folder, name, "unused"}));

        if (pages == 0) {
            QVERIFY(m_page->waitForSignal("sendPrintInfo", 1));
            QCOMPARE(replies(*m_page), QStringList{"composePDF_failed!"});
            return;
        }
        // The closing piece is awaited rather than a number of replies, since the success reply
        // comes first and the number of pieces depends on the size of the PDF.
        QVERIFY(
            m_page->waitFor([this] { return replies(*m_page).filter(QRegularExpression("^fileBase64:")).size() == 1; },
                            transferTimeoutMs));
        const QStringList got = replies(*m_page);
        // Everything after the first colon is taken, so a path that itself held a colon would stay
        // whole.
        const QString pdf = got.first().section(QLatin1Char(':'), 1);
        QCOMPARE(got.first(), "composePDF_success:" + pdf);
        const QString expectedFolder =
            givenFolder ? folder : m_rig->service().homeDir() + QStringLiteral("/scanPhoto/pdf");
        QCOMPARE(QFileInfo(pdf).absolutePath(), expectedFolder);
        QVERIFY2(QRegularExpression(expectedName).match(QFileInfo(pdf).fileName()).hasMatch(), qPrintable(pdf));
        QCOMPARE(pdfPageCount(pdf), pages);
        // The success reply is skipped, and the remaining pieces must rebuild the very file on
        // disk.
        QCOMPARE(rebuiltFiles(got.mid(1)), QList<QByteArray>{fileBytes(pdf)});
        // One AddFile for each page: a missing image must not be handed to the library at all.
        QCOMPARE(m_rig->traceLines().filter(QRegularExpression(" AddFile\\(")).size(), pages);
    }

    // Nothing queued, or only empty paths: no job, no reply; the next request answers alone.
    void composeWithNothingQueued()
    {
        // The first request finds an empty queue. The second composition follows an empty path,
        // which must not count as a queued image.
        QVERIFY(m_page->call("get_functionTypes", {"composePDF", "", "", ""}));
        QVERIFY(m_page->call("get_functionTypes", {"sendPDFImgPath", "", "", ""}));
        QVERIFY(m_page->call("get_functionTypes", {"composePDF", m_files.path(), "x", ""}));
        QVERIFY(m_page->call("get_functionTypes",
                             {"getFileBase64", writeFile(m_files.filePath("small.bin"), "abc"), "", ""}));

        QVERIFY(m_page->waitForSignal("sendPrintInfo", 1, transferTimeoutMs));
        // YWJj is "abc" in base64. As the only reply, it shows that neither composition had sent a
        // success or a failure.
        QCOMPARE(replies(*m_page), QStringList{"fileBase64:YWJj"});
        QVERIFY(m_rig->traceLines().filter(QRegularExpression(" (AddFile|CreatePDF)\\(")).isEmpty());
    }

    // A composition requested while another waits is not dropped, and each PDF holds only its own images.
    void compositionsBackToBack()
    {
        QImage(640, 480, QImage::Format_RGB32).save(m_files.filePath("a.jpg"));
        QImage(300, 900, QImage::Format_RGB32).save(m_files.filePath("b.png"));
        QVERIFY(m_page->call("get_functionTypes", {"sendPDFImgPath", m_files.filePath("a.jpg"), "", ""}));
        QVERIFY(m_page->call("get_functionTypes", {"composePDF", m_files.path(), "first", ""}));
        // a.jpg is queued again although the first composition used it. The second PDF must then
        // have 2 pages; 3 would mean that the first request left its image in the queue.
        QVERIFY(m_page->call("get_functionTypes", {"sendPDFImgPath", m_files.filePath("a.jpg"), "", ""}));
        QVERIFY(m_page->call("get_functionTypes", {"sendPDFImgPath", m_files.filePath("b.png"), "", ""}));
        QVERIFY(m_page->call("get_functionTypes", {"composePDF", m_files.path(), "second", ""}));

        QVERIFY(
            m_page->waitFor([this] { return replies(*m_page).filter(QRegularExpression("^fileBase64:")).size() == 2; },
                            transferTimeoutMs));
        const QString first = m_files.filePath("first.pdf");
        const QString second = m_files.filePath("second.pdf");
        QCOMPARE(pdfPageCount(first), 1);
        QCOMPARE(pdfPageCount(second), 2);
        QStringList expected{"composePDF_success:" + first};
        // The whole list is compared in order, so pieces of the second PDF may not slip in before
        // the first one is finished.
        expected << pieceShapes(QFileInfo(first).size()) << "composePDF_success:" + second
                 << pieceShapes(QFileInfo(second).size());
        QCOMPARE(shapes(replies(*m_page)), expected);
    }

    // The pieces of a file at the boundaries real files reach, rebuilt byte for byte.
    void fileInPieces_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("empty file") << qint64(0);
        QTest::newRow("small file") << qint64(100);
        // 20971520 / 4 * 3 = 15728640 bytes encode to exactly 20971520 characters, which go out as
        // one last piece and no block.
        QTest::newRow("exactly one piece") << qint64(pieceSize / 4 * 3);
        // One byte more starts a new group, padded to 4 characters: "block 20971520", then "last
        // 4".
        QTest::newRow("one piece and four characters") << qint64(pieceSize / 4 * 3 + 1);
        // 37748735 bytes encode to 50331648 characters: two blocks of 20971520 and a last piece of
        // 8388608.
        QTest::newRow("largest allowed file") << refusedFileSize - 1;
    }

    void fileInPieces()
    {
        QFETCH(qint64, size);
        const QByteArray content = patternBytes(size, 1);
        const QString path = writeFile(m_files.filePath("file.bin"), content);
        const QStringList expected = pieceShapes(size);

        QVERIFY(m_page->call("get_functionTypes", {"getFileBase64", path, "", ""}));

        QVERIFY(m_page->waitForSignal("sendPrintInfo", expected.size(), transferTimeoutMs));
        QCOMPARE(shapes(replies(*m_page)), expected);
        QVERIFY(rebuiltFiles(replies(*m_page)) == QList<QByteArray>{content});
    }

    // Both jobs give the library's text back before they free the block it came from.
    void textGivenBackBeforeItsBlock_data()
    {
        QTest::addColumn<bool>("pdf");
        QTest::newRow("getFileBase64") << false;
        QTest::newRow("composePDF") << true;
    }

    void textGivenBackBeforeItsBlock()
    {
        QFETCH(bool, pdf);
        QImage(64, 48, QImage::Format_RGB32).save(m_files.filePath("a.jpg"));
        if (pdf) {
            QVERIFY(m_page->call("get_functionTypes", {"sendPDFImgPath", m_files.filePath("a.jpg"), "", ""}));
            QVERIFY(m_page->call("get_functionTypes", {"composePDF", m_files.path(), "p", ""}));
        } else {
            QVERIFY(m_page->call("get_functionTypes", {"getFileBase64", m_files.filePath("a.jpg"), "", ""}));
        }

        const QStringList expected{"QuorlGlobal_CreateMemoryFromFile", "QuorlMemory_GetBase64",
                                   "QuorlGlobal_DestroyString", "QuorlMemory_Release"};
        // The trace is polled because the release calls may come after the page has its reply. The
        // number is awaited first, and the order is compared once all four calls are there.
        QTRY_COMPARE_WITH_TIMEOUT(memoryCalls(m_rig->traceLines()).size(), expected.size(), transferTimeoutMs);
        QCOMPARE(memoryCalls(m_rig->traceLines()), expected);
    }

    // Too large is refused; a missing file sends nothing; an empty path returns early.
    void fileNotSent_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("exitLine");
        // The file has exactly the refused size, the lower edge of what is turned away.
        QTest::newRow("one byte too large") << "large.bin" << QStringList{"getFileBase64Fial:too large!"} << true;
        QTest::newRow("missing file") << "missing.bin" << QStringList() << true;
        QTest::newRow("empty path") << "" << QStringList() << false;
    }

    void fileNotSent()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        QFETCH(bool, exitLine);
        writeFile(m_files.filePath("large.bin"), patternBytes(refusedFileSize, 2));
        const QString path = file.isEmpty() ? QString() : m_files.filePath(file);

        QVERIFY(m_page->call("get_functionTypes", {"getFileBase64", path, "", ""}));
        // Jobs answer in request order: once the marker's piece is here, the first job has ended.
        QVERIFY(m_page->call("get_functionTypes",
                             {"getFileBase64", writeFile(m_files.filePath("marker.bin"), "m"), "", ""}));

        QVERIFY(m_page->waitFor([this] { return replies(*m_page).contains("fileBase64:bQ=="); }, transferTimeoutMs));
        QCOMPARE(replies(*m_page), expected + QStringList{"fileBase64:bQ=="});
        // The size has to be checked before the library is given the path, so a refused file
        // leaves no trace line with its name.
        QVERIFY(m_rig->traceLines().filter(QStringLiteral("large.bin")).isEmpty());
        // The log item holds the request name, the path and two empty arguments. A refused or
        // missing file still logs it, while an empty path returns before that line.
        const QString item = quoted(QStringLiteral("getFileBase64;%1;;:done").arg(path));
        QCOMPARE(isEngineLine(m_rig->service().logText(), item), exitLine);
    }

    // Requests back to back, a composition among them: each file's pieces come whole, in request order.
    void transfersInRequestOrder()
    {
        // Two full pieces and 5 bytes over: 31457285 bytes encode to 41943048 characters, so the
        // shapes are two blocks of 20971520 and "last 8".
        const QByteArray first = patternBytes(pieceSize / 4 * 3 * 2 + 5, 3);
        const QByteArray second = patternBytes(1000, 4);
        QImage(640, 480, QImage::Format_RGB32).save(m_files.filePath("a.jpg"));

        QVERIFY(m_page->call("get_functionTypes",
                             {"getFileBase64", writeFile(m_files.filePath("first.bin"), first), "", ""}));
        QVERIFY(m_page->call("get_functionTypes", {"sendPDFImgPath", m_files.filePath("a.jpg"), "", ""}));
        QVERIFY(m_page->call("get_functionTypes", {"composePDF", m_files.path(), "p", ""}));
        QVERIFY(m_page->call("get_functionTypes",
                             {"getFileBase64", writeFile(m_files.filePath("second.bin"), second), "", ""}));

        // Three closing pieces are awaited, one for each plain file and one for the PDF between
        // them.
        QVERIFY(
            m_page->waitFor([this] { return replies(*m_page).filter(QRegularExpression("^fileBase64:")).size() == 3; },
                            transferTimeoutMs));
        const QString pdf = m_files.filePath("p.pdf");
        // Read only after the pieces have arrived, when the PDF has been written; its size is
        // needed to work out the expected shapes.
        const QByteArray pdfBytes = fileBytes(pdf);
        QStringList expected = pieceShapes(first.size());
        expected << "composePDF_success:" + pdf << pieceShapes(pdfBytes.size()) << pieceShapes(second.size());
        QCOMPARE(shapes(replies(*m_page)), expected);
        // Matching shapes do not prove matching content, so the bytes are compared too, in the
        // order of the requests.
        QVERIFY(rebuiltFiles(replies(*m_page)) == (QList<QByteArray>{first, pdfBytes, second}));
    }

    void deleteFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("exitLine");
        QTest::newRow("existing file") << "doomed.bin" << true;
        QTest::newRow("missing file") << "missing.bin" << true;
        QTest::newRow("empty path") << "" << false;
    }

    void deleteFile()
    {
        QFETCH(QString, file);
        QFETCH(bool, exitLine);
        // Both files are written anew for each row, because the folder still holds what earlier
        // rows left. kept.bin shows that a deletion touches nothing but its target.
        writeFile(m_files.filePath("doomed.bin"), "x");
        writeFile(m_files.filePath("kept.bin"), "y");
        const QString path = file.isEmpty() ? QString() : m_files.filePath(file);

        QVERIFY(m_page->call("get_functionTypes", {"deleteFile", path, "", ""}));

        // The first half decides only in the row that names doomed.bin; in the others the file may
        // stay.
        QVERIFY(!QFileInfo::exists(m_files.filePath("doomed.bin")) || file != "doomed.bin");
        QVERIFY(QFileInfo::exists(m_files.filePath("kept.bin")));
        // A missing file still reaches the library's delete call, while an empty path is turned
        // back before it. Nothing is awaited here, so the deletion has to be done when the call
        // returns.
        QCOMPARE(m_rig->traceLines().filter(QStringLiteral("QuorlGlobal_DelFile(")).size(), file.isEmpty() ? 0 : 1);
        QCOMPARE(replies(*m_page), QStringList());
        const QString item = quoted(QStringLiteral("deleteFile;%1;;:done").arg(path));
        QCOMPARE(isEngineLine(m_rig->service().logText(), item), exitLine);
    }

    // The service ends while a large file is being sent, with more queued: the jobs stop and
    // are waited for before the camera library shuts down (cleanup checks the trace and exit).
    void exitDuringTransfers()
    {
        // The largest size still sent, so that the transfer is likely to be under way when the
        // service stops.
        const QString path = writeFile(m_files.filePath("large.bin"), patternBytes(refusedFileSize - 1, 5));
        QVERIFY(m_page->call("get_functionTypes", {"getFileBase64", path, "", ""}));
        // The same file is requested twice to leave a job waiting behind the running one.
        QVERIFY(m_page->call("get_functionTypes", {"getFileBase64", path, "", ""}));
        // The test returns once the library has been asked to load the file and does not wait for
        // replies, so cleanup stops the service during the work.
        QVERIFY(QTest::qWaitFor(
            [this] { return !m_rig->traceLines().filter("QuorlGlobal_CreateMemoryFromFile(").isEmpty(); },
            transferTimeoutMs));
    }

private:
    std::unique_ptr<CameraRig> m_rig;
    // Declared after the rig and so destroyed before it, the same order as in cleanup.
    std::unique_ptr<PageClient> m_page;
    // Removed with its content when the test object is destroyed, not between rows.
    QTemporaryDir m_files;
};

QTEST_MAIN(FileTransferTest)
#include "tst_filetransfer.moc"
