#include "stillpage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A page's path that names a FIFO is a missing file wherever the service or a library
// would open it: opening it would block until another process opens it too. Each
// command gives its answer for a missing file, and the page and the file jobs go on.
class NonRegularFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void fifoIsAMissingFile_data();
    void fifoIsAMissingFile();
};

namespace {

// A FIFO in the test's folder. At its end it is opened for reading and writing at once,
// which never blocks and lets a service stuck in opening it go on, so that it can be stopped.
class Fifo
{
public:
    explicit Fifo(const QString &path)
        : m_path(path)
        , m_made(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0)
    {
    }
    ~Fifo()
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    Fifo(const Fifo &) = delete;
    Fifo &operator=(const Fifo &) = delete;

    bool isMade() const { return m_made; }

private:
    QString m_path;
    bool m_made;
};

const QString fifoName = QStringLiteral("blocking.fifo");

// {fifo}, {fifoBackslashed}, {image} and {folder} stand for paths in the test's folder.
QStringList withPaths(QStringList request, const QString &folder)
{
    const QString fifo = folder + QLatin1Char('/') + fifoName;
    for (QString &part : request) {
        part.replace(QStringLiteral("{fifoBackslashed}"), QString(fifo).replace(QLatin1Char('/'), QLatin1Char('\\')));
        part.replace(QStringLiteral("{fifo}"), fifo);
        part.replace(QStringLiteral("{image}"), folder + QStringLiteral("/face.png"));
        part.replace(QStringLiteral("{folder}"), folder + QStringLiteral("/out"));
    }
    return request;
}

}  // namespace

void NonRegularFilesTest::fifoIsAMissingFile_data()
{
    QTest::addColumn<QList<QStringList>>("requests");  // commands with their arguments, sent in order
    QTest::addColumn<QStringList>("answers");          // what the page hears for them

    using Requests = QList<QStringList>;
    QTest::newRow("liftSizeBlend") << Requests{{"liftSizeBlend", "{fifo}", "", ""}} << QStringList();
    QTest::newRow("liftSizeBlend, backslashes")
        << Requests{{"liftSizeBlend", "{fifoBackslashed}", "", ""}} << QStringList();
    QTest::newRow("VLBaseOCR") << Requests{{"VLBaseOCR", "{fifo}", "", ""}} << QStringList{"VLBaseOCRD_fail"};
    QTest::newRow("VLBaseImageMatching, first")
        << Requests{{"VLBaseImageMatching", "{fifo}", "{image}", ""}} << QStringList{"VLBaseImageMatching_fail:0"};
    QTest::newRow("VLBaseImageMatching, second")
        << Requests{{"VLBaseImageMatching", "{image}", "{fifo}", ""}} << QStringList{"VLBaseImageMatching_fail:0"};
    QTest::newRow("imageMatching, first") << Requests{{"imageMatching", "{fifo}", "{image}", ""}} << QStringList();
    QTest::newRow("imageMatching, second") << Requests{{"imageMatching", "{image}", "{fifo}", ""}} << QStringList();
    QTest::newRow("DiscernOCRTempl") << Requests{{"DiscernOCRTempl", "{fifo}", "", ""}}
                                     << QStringList{"DiscernOCRTempl:createImagefail"};
    QTest::newRow("priRecord") << Requests{{"priRecord", "{fifo}", "-1", ""}}
                               << QStringList{"priRecord_setVideoCapFail"};
    QTest::newRow("subRecord") << Requests{{"subRecord", "{fifo}", "-1", ""}}
                               << QStringList{"subRecord_setVideoCapFail"};
    QTest::newRow("DoubleRecording") << Requests{{"DoubleRecording", "{fifo}", "0", ""}}
                                     << QStringList{"priRecord_setVideoCapFail"};
    QTest::newRow("composePDF") << Requests{{"sendPDFImgPath", "{fifo}", "", ""}, {"composePDF", "{folder}", "x", ""}}
                                << QStringList{"composePDF_failed!"};
    QTest::newRow("getFileBase64") << Requests{{"getFileBase64", "{fifo}", "", ""}} << QStringList();
    QTest::newRow("httpUpload") << Requests{{"httpUpload", "http://127.0.0.1:9/upload", "{fifo}", "file"}}
                                << QStringList{"httpUpload_fail"};
    QTest::newRow("ftpUpload") << Requests{{"ftpUpload", "ftp://127.0.0.1:9/", "{fifo}", ""}}
                               << QStringList{"ftpUpload_notExists"};
}

// After the command, a file job on a regular file is still answered: neither the page's
// thread nor the file jobs wait for the FIFO. No library is handed the FIFO.
void NonRegularFilesTest::fifoIsAMissingFile()
{
    QFETCH(QList<QStringList>, requests);
    QFETCH(QStringList, answers);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QImage face(64, 64, QImage::Format_RGB32);
    face.fill(Qt::white);
    QVERIFY(face.save(folder.path() + "/face.png"));
    QFile plain(folder.path() + "/plain.txt");
    QVERIFY(plain.open(QIODevice::WriteOnly) && plain.write("ok") == 2);
    plain.close();

    CameraRig rig(stillCameras());
    auto page = openLoadedPage(rig, "two");
    QVERIFY(page);
    const Fifo fifo(folder.path() + QLatin1Char('/') + fifoName);
    QVERIFY(fifo.isMade());

    for (const QStringList &request : requests)
        QVERIFY2(page->call("get_functionTypes", withPaths(request, folder.path())),
                 "the service did not answer the command");
    QVERIFY(page->call("get_functionTypes", {"getFileBase64", plain.fileName(), "", ""}));
    const QStringList expected = answers + QStringList{"fileBase64:b2s="};
    QVERIFY(page->waitFor([&] { return replies(*page).size() >= expected.size(); }));
    QCOMPARE(replies(*page), expected);
    QCOMPARE(rig.traceLines().filter(fifoName), QStringList());
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

QTEST_GUILESS_MAIN(NonRegularFilesTest)
#include "tst_nonregularfiles.moc"
