// The fingerprint reader: a finger laid on the rig's reader goes to the running capture, which calls
// back once from the reader's thread; the finger's image and data are new handles of the caller.
#include "EventLog.h"
#include "PlatformTestSupport.h"
#include "quorlDll.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QTest>

namespace {

using Events = platformtest::EventLog<int>;

void QUORL_CALL onEvent(int event, void *user)
{
    static_cast<Events *>(user)->add(event);
}

QJsonObject fingerRig(int finger, bool image = true, int score = 60)
{
    return {{"fingerprint", QJsonObject{{"finger", QJsonObject{{"seq", finger}}}, {"image", image}, {"score", score}}}};
}

}  // namespace

class QuorlDllFingerprintTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_bench = std::make_unique<platformtest::Bench>();
        m_bench->setRig({});
    }

    void cleanup()
    {
        QuorlGlobal_DeinitBiokey();
        QCOMPARE(m_bench->traceMatching(QStringLiteral("ERROR")), QStringList());
        m_bench.reset();
    }

    // Each capture takes one new finger and calls back with its event from another thread; a
    // finger already taken is not taken again.
    void capturesTakeOneNewFingerEach_data()
    {
        QTest::addColumn<bool>("feature");
        QTest::addColumn<int>("event");
        QTest::newRow("feature") << true << 8;
        QTest::newRow("template") << false << 4;
    }

    void capturesTakeOneNewFingerEach()
    {
        QFETCH(bool, feature);
        QFETCH(int, event);
        Events events;
        QCOMPARE(QuorlGlobal_InitBiokey(onEvent, &events), 1);
        const auto start = feature ? QuorlGlobal_GetBiokeyFeature : QuorlGlobal_GetBiokeyTemplate;
        const auto stop = feature ? QuorlGlobal_StopGetBiokeyFeature : QuorlGlobal_StopGetBiokeyTemplate;
        QCOMPARE(start(onEvent, &events), 1);
        m_bench->rewriteRig(fingerRig(1), platformtest::Bench::Rewrite::Rename);
        QVERIFY(events.waitFor(1));
        QCOMPARE(events.at(0).event, event);
        QVERIFY(events.at(0).thread != std::this_thread::get_id());
        QCOMPARE(stop(), 0);  // the capture ended with its finger

        QCOMPARE(start(onEvent, &events), 1);
        m_bench->rewriteRig(fingerRig(2), platformtest::Bench::Rewrite::Rename);
        QVERIFY(events.waitFor(2));
        QCOMPARE(QuorlGlobal_DeinitBiokey(), 1);
    }

    // The image is a grey fingerprint-sized picture; the data are memory blocks; verify answers the
    // rig's score for a feature and a template.
    void lastFingerGivesImageDataAndScore()
    {
        Events events;
        QCOMPARE(QuorlGlobal_InitBiokey(onEvent, &events), 1);
        QCOMPARE(QuorlGlobal_GetBiokeyFeature(onEvent, &events), 1);
        m_bench->rewriteRig(fingerRig(10, true, 75), platformtest::Bench::Rewrite::Rename);
        QVERIFY(events.waitFor(1));
        QCOMPARE(QuorlGlobal_GetBiokeyTemplate(onEvent, &events), 1);
        m_bench->rewriteRig(fingerRig(11, false, 75), platformtest::Bench::Rewrite::Rename);
        QVERIFY(events.waitFor(2));
        QCOMPARE(QuorlGlobal_GetBiokeyImage(), nullptr);  // this finger left no image

        QuorlMemory feature = QuorlGlobal_GetBiokeyFeatureData();
        QuorlMemory templ = QuorlGlobal_GetBiokeyTemplateData();
        QVERIFY(feature && templ);
        QCOMPARE(QuorlGlobal_BiokeyVerify(templ, feature), 75);
        const QString dataPath = m_bench->path(QStringLiteral("fea.dat"));
        QCOMPARE(QuorlMemory_Save(feature, dataPath.toStdU16String().c_str()), 1);
        QVERIFY(QFileInfo(dataPath).size() > 0);
        QuorlMemory_Release(templ);
        QuorlMemory_Release(feature);

        QCOMPARE(QuorlGlobal_GetBiokeyFeature(onEvent, &events), 1);
        m_bench->rewriteRig(fingerRig(12), platformtest::Bench::Rewrite::Rename);
        QVERIFY(events.waitFor(3));
        QuorlImage image = QuorlGlobal_GetBiokeyImage();
        QVERIFY(image);
        char16_t *base64 = QuorlImage_GetBase64(image, 2, 0);
        const QImage picture = platformtest::imageFromBase64(base64);
        QuorlGlobal_DestroyString(base64);
        QuorlImage_Release(image);
        QCOMPARE(picture.size(), QSize(256, 360));
        QVERIFY(picture.allGray());
    }

    // Releasing the reader stops a running capture, and no capture starts on a released reader.
    void deinitStopsARunningCapture()
    {
        Events events;
        QCOMPARE(QuorlGlobal_InitBiokey(onEvent, &events), 1);
        QCOMPARE(QuorlGlobal_GetBiokeyTemplate(onEvent, &events), 1);
        QCOMPARE(QuorlGlobal_DeinitBiokey(), 1);
        QCOMPARE(QuorlGlobal_StopGetBiokeyTemplate(), 0);
        QCOMPARE(QuorlGlobal_GetBiokeyTemplate(onEvent, &events), 0);
        QCOMPARE(events.size(), size_t(0));
    }

private:
    std::unique_ptr<platformtest::Bench> m_bench;
};

QTEST_GUILESS_MAIN(QuorlDllFingerprintTest)
#include "tst_quorldll_fingerprint.moc"
