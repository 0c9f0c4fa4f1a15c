#include "readerpage.h"
#include "stillpage.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// A name from the page (the pending file name, a PDF's name) is a file name in the save
// folder, never a path: one with a separator, "." or ".." alone, or a control character
// names no file. Every save that would use it fails as that save fails, the log says why,
// and nothing is written anywhere; a plain name still names its file.
class FileNamesTest : public QObject
{
    Q_OBJECT
private slots:
    void namesThatAreNoFileNames_data();
    void namesThatAreNoFileNames();
};

namespace {

enum class Saver { Still, Composition, Fingerprint, FingerprintData, IdPhoto, OcrPdf, NamedPdf };

const QStringList noFileNames{
    "../../../x", "..", ".", "sub/x", "sub\\x", "two\nlines", "tab\tx", "del\x7f", QStringLiteral("next\u0085line")};

// The readers the savers need; a finger lies on the fingerprint reader from `finger` 1 on.
QJsonObject counterRig(int finger)
{
    QJsonObject fingerprint{{"image", true}, {"score", 60}};
    if (finger > 0)
        fingerprint.insert("finger", QJsonObject{{"seq", finger}});
    QJsonObject rig = idReader(card(idCardHolder()));
    rig.insert("fingerprint", fingerprint);
    rig.insert("ocr",
               QJsonObject{{"text", "ocr text"}, {"callbacks", QJsonArray{QJsonArray{1, 0}}}, {"intervalMs", 10}});
    return rig;
}

// Files (FIFOs and hidden ones too) below the folder, relative to it.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Replies with their payload left out where it is an image, a card or recognised text.
QStringList shortened(const QStringList &replies)
{
    QStringList tags;
    for (const QString &reply : replies) {
        if (reply == QLatin1String("discernOcr_success!"))
            continue;
        bool cut = false;
        for (const char *tag : {"BiokeyFeatureBase64:", "IDcardInfo:", "ocrReadContent:", "fileBase64:"}) {
            if (reply.startsWith(QLatin1String(tag))) {
                tags << QLatin1String(tag);
                cut = true;
                break;
            }
        }
        if (!cut)
            tags << reply;
    }
    return tags;
}

class Counter
{
public:
    explicit Counter(const QString &saveFolder)
        : rig(stillCameras(), counterRig(0))
    {
        for (const char *key : {"https/savePath", "https/idinfoSavePath", "https/figerinfoSavePath"})
            rig.service().setIniValue(QLatin1String(key), saveFolder);
        m_saveFolder = saveFolder;
    }

    // The page, with a still taken; for the fingerprint data, a feature and a template too.
    bool open(Saver saver, const QString &pdfImage)
    {
        m_pdfImage = pdfImage;
        page = openLoadedPage(rig, "two");
        if (!page || takeStill(*page, "primaryDev_").isNull())
            return false;
        if (saver != Saver::FingerprintData)
            return true;
        return capture("GetBiokeyFeature", "BiokeyFeatureBase64:")
               && capture("GetBiokeyTemplate", "BiokeyTemplateBase64:");
    }

    // One save under the name; the replies it brought, shortened.
    QStringList saveUnder(Saver saver, const QString &name)
    {
        if (saver != Saver::NamedPdf && !page->call("set_configValue", {"set_saveName:" + name}))
            return {"no answer"};
        switch (saver) {
        case Saver::Still:
            return act("savePhotoPriDev", 0);
        case Saver::Composition:
            return act("imageBothBlend", 0);
        case Saver::FingerprintData:
            return act("BiokeyVerify", 0);
        case Saver::IdPhoto:
            return act("singleReadIDCard2", 0);
        case Saver::Fingerprint:
            if (!page->call("get_actionType", {"GetBiokeyFeature"}))
                return {"no answer"};
            page->clearSignals();
            rig.write(stillCameras(), counterRig(++m_finger));
            page->waitForSignal("sendPrintInfo", 2);
            return shortened(replies(*page));
        case Saver::OcrPdf:
            // The PDF is written on the page's thread right after the text went out.
            return act("discernOcr", 1) + act("getVersion", 0).mid(1);
        case Saver::NamedPdf:
            page->clearSignals();
            if (!page->call("get_functionTypes", {"sendPDFImgPath", m_pdfImage, "", ""})
                || !page->call("get_functionTypes", {"composePDF", m_saveFolder, name, ""}))
                return {"no answer"};
            page->waitForSignal("sendPrintInfo", name == QLatin1String("ok") ? 2 : 1);
            return shortened(replies(*page));
        }
        return {};
    }

    CameraRig rig;
    std::unique_ptr<PageClient> page;

private:
    // Starts the capture and lays a new finger on the reader; true once its image came.
    bool capture(const QString &action, const QString &imageTag)
    {
        page->clearSignals();
        if (!page->call("get_actionType", {action}))
            return false;
        rig.write(stillCameras(), counterRig(++m_finger));
        return page->waitFor([&] {
            const QStringList got = replies(*page);
            return std::any_of(got.cbegin(), got.cend(),
                               [&](const QString &reply) { return reply.startsWith(imageTag); });
        });
    }

    // The action's replies, waiting for `later` more that come from another thread.
    QStringList act(const QString &action, int later)
    {
        page->clearSignals();
        if (!page->call("get_actionType", {action}))
            return {"no answer"};
        if (later > 0)
            page->waitForSignal("sendPrintInfo", replies(*page).size() + later);
        return shortened(replies(*page));
    }

    QString m_saveFolder;
    QString m_pdfImage;
    int m_finger = 0;
};

}  // namespace

Q_DECLARE_METATYPE(Saver)

void FileNamesTest::namesThatAreNoFileNames_data()
{
    QTest::addColumn<Saver>("saver");
    QTest::addColumn<QStringList>("failed");   // the replies of a save that failed
    QTest::addColumn<QStringList>("okFiles");  // what the name "ok" names, in the save folder

    QTest::newRow("still") << Saver::Still << QStringList{"savePhoto_fail!"} << QStringList{"ok.jpg"};
    QTest::newRow("composition") << Saver::Composition << QStringList{"savePhoto_fail!"} << QStringList{"ok.jpg"};
    QTest::newRow("fingerprint image") << Saver::Fingerprint
                                       << QStringList{"GetBiokeyFeature_success!", "BiokeyFeatureBase64:"}
                                       << QStringList{"okImg1.jpg"};
    // The reply names no file: a match is told whether its data were written or not.
    QTest::newRow("fingerprint data") << Saver::FingerprintData << QStringList{"BiokeyVerify_success:60"}
                                      << QStringList{"okFea.dat", "okTem.dat"};
    QTest::newRow("ID photo") << Saver::IdPhoto << QStringList{"IDcardInfo:"} << QStringList{"ok.jpg"};
    QTest::newRow("OCR PDF") << Saver::OcrPdf << QStringList{"ocrReadContent:"} << QStringList{"pdf/ok.pdf"};
    QTest::newRow("composed PDF") << Saver::NamedPdf << QStringList{"composePDF_failed!"} << QStringList{"ok.pdf"};
}

void FileNamesTest::namesThatAreNoFileNames()
{
    QFETCH(Saver, saver);
    QFETCH(QStringList, failed);
    QFETCH(QStringList, okFiles);

    QTemporaryDir scratch;
    QTemporaryDir inputs;
    QVERIFY(scratch.isValid() && inputs.isValid());
    // Three folders deep, so that "../../../x" would still land in the scratch folder.
    const QString saveFolder = scratch.path() + "/a/b/c";
    QVERIFY(QDir().mkpath(saveFolder + "/sub"));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QVERIFY(image.save(inputs.path() + "/page.png"));

    Counter counter(saveFolder);
    QVERIFY(counter.open(saver, inputs.path() + "/page.png"));
    // What the preparing captures wrote under their default names.
    const QStringList before = filesBelow(scratch.path());
    for (const QString &name : noFileNames) {
        QCOMPARE(counter.saveUnder(saver, name), failed);
        QVERIFY2(filesBelow(scratch.path()) == before,
                 qPrintable(QStringLiteral("%1 left %2").arg(name, filesBelow(scratch.path()).join(", "))));
    }
    counter.saveUnder(saver, "ok");
    QStringList expected = before;
    for (const QString &file : okFiles)
        expected << "a/b/c/" + file;
    expected.sort();
    QTRY_COMPARE(filesBelow(scratch.path()), expected);

    QVERIFY(counter.rig.stop());
    QCOMPARE(counter.rig.traceErrors(), QStringList());
    QCOMPARE(counter.rig.service().logText().count(QStringLiteral("names no file:")), noFileNames.size());
}

QTEST_GUILESS_MAIN(FileNamesTest)
#include "tst_filenames.moc"
