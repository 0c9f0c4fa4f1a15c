// The liveness check of one visible and one infrared image: its code comes from the rig, and an
// image that is missing or released never reads as a live face.
#include "CameraFixture.h"

#include <QJsonArray>
#include <QJsonValue>

using platformtest::camera;
using platformtest::resolutions;

namespace {

QJsonObject rigWithLiveness(const QJsonValue &liveness)
{
    const QJsonObject sizes = resolutions(QStringLiteral("MJPG"), {{160, 120}});
    return {{QStringLiteral("cameras"), QJsonArray{camera(QStringLiteral("face"), 2, QStringLiteral("#505050"), sizes),
                                                   camera(QStringLiteral("IR"), 3, QStringLiteral("#808080"), sizes)}},
            {QStringLiteral("liveness"), liveness}};
}

// One frame of each camera, released at the end of the scope.
struct FramePair
{
    FramePair()
        : visible(QuorlVideo_CreateImage(visibleCamera.video, 0, nullptr))
        , infrared(QuorlVideo_CreateImage(infraredCamera.video, 0, nullptr))
    {
    }
    ~FramePair()
    {
        QuorlImage_Release(visible);
        QuorlImage_Release(infrared);
    }

    OpenCamera visibleCamera{0, QUORL_SUBTYPE_MJPG, 0};
    OpenCamera infraredCamera{1, QUORL_SUBTYPE_MJPG, 0};
    QuorlImage visible;
    QuorlImage infrared;
};

}  // namespace

class QuorlDllLivenessTest : public CameraTestCase
{
    Q_OBJECT

private slots:
    // Every code the rig scripts is answered as it is; without a scripted result no face is live.
    void answersTheRigsCode_data()
    {
        QTest::addColumn<QJsonValue>("liveness");
        QTest::addColumn<int>("expected");
        QTest::newRow("live") << QJsonValue(QJsonObject{{"result", 1}}) << 1;
        QTest::newRow("live, code 0") << QJsonValue(QJsonObject{{"result", 0}}) << 0;
        QTest::newRow("not live") << QJsonValue(QJsonObject{{"result", -1}}) << -1;
        QTest::newRow("other code") << QJsonValue(QJsonObject{{"result", 2}}) << 2;
        QTest::newRow("no result scripted") << QJsonValue(QJsonValue::Null) << -1;
    }

    void answersTheRigsCode()
    {
        QFETCH(QJsonValue, liveness);
        QFETCH(int, expected);
        bench().setRig(rigWithLiveness(liveness));
        FramePair frames;
        QVERIFY(frames.visible && frames.infrared);
        QCOMPARE(QuorlGlobal_DetectFaceLive(frames.visible, frames.infrared, 30, 0), expected);
        // The trace names each image's camera, so a caller's pairing can be checked.
        const QStringList calls = bench().traceMatching(
            QStringLiteral(
                "QuorlGlobal_DetectFaceLive\\(image#\\d+ \\(camera 0\\), image#\\d+ \\(camera 1\\), 30, 0\\) = %1$")
                .arg(expected));
        QCOMPARE(calls.size(), 1);
    }

    // A null or released image fails the check as not live, with the misuse in the trace.
    void missingImagesAreNotLive_data()
    {
        QTest::addColumn<bool>("releaseVisible");
        QTest::addColumn<bool>("nullInfrared");
        QTest::addColumn<QString>("error");
        QTest::newRow("visible released") << true << false << "ERROR use after release: QuorlGlobal_DetectFaceLive";
        QTest::newRow("infrared null") << false << true << "ERROR null handle: QuorlGlobal_DetectFaceLive";
    }

    void missingImagesAreNotLive()
    {
        QFETCH(bool, releaseVisible);
        QFETCH(bool, nullInfrared);
        QFETCH(QString, error);
        expectErrorLines();
        bench().setRig(rigWithLiveness(QJsonObject{{"result", 1}}));
        FramePair frames;
        const QuorlImage visible = frames.visible;
        if (releaseVisible) {
            QCOMPARE(QuorlImage_Release(frames.visible), 1);
            frames.visible = nullptr;
        }
        const QuorlImage infrared = nullInfrared ? nullptr : frames.infrared;
        QCOMPARE(QuorlGlobal_DetectFaceLive(visible, infrared, 30, 0), -1);
        QCOMPARE(bench().traceMatching(QRegularExpression::escape(error)).size(), 1);
        QCOMPARE(bench().traceMatching(QStringLiteral("ERROR")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(QuorlDllLivenessTest)
#include "tst_quorldll_liveness.moc"
