// The face and OCR library as the engine meets it: loaded by path, functions found by name,
// templates and texts that the caller gives back, scores and OCR from the rig.
#include "PlatformTestSupport.h"
#include "Vorlix.h"

#include <QFile>
#include <QImage>
#include <QTest>

#include <dlfcn.h>

namespace {

struct Library
{
    explicit Library(const char *path)
        : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {
    }
    // Kept loaded: the rig's tables outlive every test.
    template <typename Function>
    Function find(const char *name) const
    {
        return reinterpret_cast<Function>(dlsym(handle, name));
    }
    void *handle;
};

const Library &vorlix()
{
    static const Library library(VORLIX_LIBRARY);
    return library;
}

std::u16string utf16(const QString &text)
{
    return text.toStdU16String();
}

// "image": a real JPEG; "text": a file that is no image; "missing": no file.
QString makeFile(const platformtest::Bench &bench, const QString &kind, const QString &name)
{
    const QString path = bench.path(name);
    if (kind == QLatin1String("image")) {
        QImage image(102, 126, QImage::Format_RGB32);
        image.fill(QColor(0xc0, 0x80, 0x60));
        if (!image.save(path, "JPG"))
            qFatal("cannot write the test image");
    } else if (kind == QLatin1String("text")) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("not a picture") < 0)
            qFatal("cannot write the test file");
    }
    return path;
}

}  // namespace

class VorlixTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(vorlix().handle, dlerror()); }

    void init() { m_bench = std::make_unique<platformtest::Bench>(); }

    void cleanup()
    {
        QCOMPARE(m_bench->traceMatching(QStringLiteral("ERROR")), QStringList());
        m_bench.reset();
    }

    void initialisesUnlessSwitchedToFail_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("ready");
        QTest::newRow("ready") << false << 1;
        QTest::newRow("init fails") << true << 0;
    }

    void initialisesUnlessSwitchedToFail()
    {
        QFETCH(bool, fails);
        QFETCH(int, ready);
        m_bench->setRig({{"fail", QJsonObject{{"VLInitFaceMgr", fails}}}});
        const auto initFaceMgr = vorlix().find<VLInitFaceMgrFunction>("VLInitFaceMgr");
        QVERIFY(initFaceMgr);
        QCOMPARE(int(initFaceMgr()), ready);
        vorlix().find<VLFreeLibraryFunction>("VLFreeLibrary")();
        QCOMPARE(m_bench->traceMatching(QStringLiteral("VLFreeLibrary\\(\\)$")).size(), 1);
    }

    // Templates come only from readable images; a null template compares as 0 whatever the rig
    // says, and the rig's score is passed on as it is, above 100 too.
    void comparesTemplatesWithTheRigScore_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("rigScore");
        QTest::addColumn<int>("score");
        QTest::newRow("two images") << "image"
                                    << "image" << 85 << 85;
        QTest::newRow("score above 100") << "image"
                                         << "image" << 130 << 130;
        QTest::newRow("low score") << "image"
                                   << "image" << 79 << 79;
        QTest::newRow("first missing") << "missing"
                                       << "image" << 85 << 0;
        QTest::newRow("second no image") << "image"
                                         << "text" << 85 << 0;
        QTest::newRow("neither") << "missing"
                                 << "text" << 85 << 0;
    }

    void comparesTemplatesWithTheRigScore()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, rigScore);
        QFETCH(int, score);
        m_bench->setRig({{"faceLibrary", QJsonObject{{"score", rigScore}}}});
        const auto templFromFile = vorlix().find<VLGetFaceTemplFromFileFunction>("VLGetFaceTemplFromFile");
        const auto compare = vorlix().find<VLCompareFaceExFunction>("VLCompareFaceEx");
        const auto release = vorlix().find<VLReleaseStringFunction>("VLReleaseString");
        // Backslash paths are what the engine hands over on the counter PC.
        const std::u16string path1 = utf16(makeFile(*m_bench, first, "one.jpg").replace('/', '\\'));
        const std::u16string path2 = utf16(makeFile(*m_bench, second, "two.jpg"));
        char16_t *templ1 = templFromFile(path1.c_str());
        char16_t *templ2 = templFromFile(path2.c_str());
        QCOMPARE(templ1 != nullptr, first == QLatin1String("image"));
        QCOMPARE(templ2 != nullptr, second == QLatin1String("image"));
        QCOMPARE(compare(templ1, templ2), score);
        release(templ1);
        release(templ2);
    }

    // A template kept or given back twice is the caller's fault and shows in the trace.
    void reportsTemplateMisuse()
    {
        m_bench->setRig({});
        const auto templFromFile = vorlix().find<VLGetFaceTemplFromFileFunction>("VLGetFaceTemplFromFile");
        const auto release = vorlix().find<VLReleaseStringFunction>("VLReleaseString");
        const std::u16string path = utf16(makeFile(*m_bench, "image", "face.jpg"));
        char16_t *templ = templFromFile(path.c_str());
        QVERIFY(templ);
        release(templ);
        release(templ);
        QCOMPARE(m_bench->traceMatching(QStringLiteral("ERROR double release: VLReleaseString")).size(), 1);
        QCOMPARE(m_bench->traceMatching(QStringLiteral("ERROR")).size(), 1);
        m_bench = std::make_unique<platformtest::Bench>();  // the error above was the point
    }

    // OCR: the rig's device count and text; no text for a file that is no image; the text is
    // never written to the trace.
    void recognisesImagesWithTheRigText_data()
    {
        QTest::addColumn<int>("devices");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("failSwitch");
        QTest::addColumn<QString>("text");
        QTest::newRow("image") << 1 << "image" << false << QStringLiteral("张三 CARD 4321");
        QTest::newRow("two devices") << 2 << "image" << false << QStringLiteral("LINE");
        QTest::newRow("no device") << 0 << "image" << false << QStringLiteral("LINE");
        QTest::newRow("missing file") << 1 << "missing" << false << QString();
        QTest::newRow("no image") << 1 << "text" << false << QString();
        QTest::newRow("switched to fail") << 1 << "image" << true << QString();
    }

    void recognisesImagesWithTheRigText()
    {
        QFETCH(int, devices);
        QFETCH(QString, file);
        QFETCH(bool, failSwitch);
        QFETCH(QString, text);
        const QString rigText = QStringLiteral("张三 CARD 4321");
        m_bench->setRig(
            {{"faceLibrary", QJsonObject{{"ocrDevices", devices}, {"ocrText", text.isEmpty() ? rigText : text}}},
             {"fail", QJsonObject{{"VLGetOcrResult", failSwitch}}}});
        QCOMPARE(vorlix().find<VLGetDevCountFunction>("VLGetDevCount")(), devices);
        const std::u16string path = utf16(makeFile(*m_bench, file, "page.jpg"));
        char16_t *result = vorlix().find<VLGetOcrResultFunction>("VLGetOcrResult")(path.c_str());
        QCOMPARE(result ? QString::fromUtf16(result) : QString(), text);
        vorlix().find<VLReleaseStringFunction>("VLReleaseString")(result);
        QCOMPARE(m_bench->traceMatching(QStringLiteral("4321|CARD|LINE")), QStringList());
    }

    // A build without VLCompareFaceEx still offers every other function.
    void partialBuildLacksOnlyTheLeftOutFunction()
    {
        const Library partial(VORLIX_WITHOUT_COMPARE);
        QVERIFY2(partial.handle, dlerror());
        QVERIFY(!partial.find<VLCompareFaceExFunction>("VLCompareFaceEx"));
        for (const char *name : {"VLInitFaceMgr", "VLGetFaceTemplFromFile", "VLReleaseString", "VLFreeLibrary",
                                 "VLGetDevCount", "VLGetOcrResult"})
            QVERIFY2(partial.find<void *>(name), name);
        dlclose(partial.handle);
    }

private:
    std::unique_ptr<platformtest::Bench> m_bench;
};

QTEST_GUILESS_MAIN(VorlixTest)
#include "tst_vorlix.moc"
