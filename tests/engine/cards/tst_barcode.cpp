#include "readerpage.h"

#include <QTest>

// Barcodes read from the primary camera's frames: what the frame carries is decoded for
// real; no code, no video or no frame answer "not find barcode!".
class BarcodeTest : public QObject
{
    Q_OBJECT
private slots:
    void codesInTheFrame_data();
    void codesInTheFrame();
    void withoutPrimaryVideo();
    void frameThatCannotBeGrabbed();
    void builtInRigFramesCarryNoCode();
};

namespace {

QJsonObject code(const QString &type, const QString &text)
{
    return {{QStringLiteral("type"), type}, {QStringLiteral("text"), text}};
}

// A primary camera at 640 x 480 carrying the codes.
QJsonArray cameraWith(const QJsonArray &codes)
{
    QJsonObject primary = camera(QStringLiteral("USB视频设备 A"), 1, blue, resolutions({{640, 480}}));
    primary.insert(QStringLiteral("barcodes"), codes);
    return {primary};
}

}  // namespace

void BarcodeTest::codesInTheFrame_data()
{
    QTest::addColumn<QJsonArray>("codes");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("grabs");
    QTest::newRow("QR code") << QJsonArray{code("qr", "AB")} << "BarcodeInfo:1\nAB\n" << 1;
    QTest::newRow("Code 128") << QJsonArray{code("code128", "12")} << "BarcodeInfo:1\n12\n" << 1;
    QTest::newRow("two codes") << QJsonArray{code("qr", "AB"), code("code128", "12")} << "BarcodeInfo:2\nAB\n12\n" << 1;
    QTest::newRow("none") << QJsonArray() << "not find barcode!" << 6;
}

// One reply per action; six frames are tried before giving up, and the decoder lives for
// the action only.
void BarcodeTest::codesInTheFrame()
{
    QFETCH(QJsonArray, codes);
    QFETCH(QString, expected);
    QFETCH(int, grabs);
    ReaderCounter counter(QJsonObject(), cameraWith(codes));
    auto page = counter.open();
    QVERIFY(page);
    QVERIFY(page->call(QStringLiteral("html_loaded"), {QStringLiteral("single_pri")}));
    const int from = counter.rig.traceLines().size();
    QCOMPARE(send(*page, {QStringLiteral("singleReadBarcode")}), QStringList{expected});
    const QStringList calls = traceCalls(
        counter.rig, {"QuorlGlobal_InitBarcode", "QuorlGlobal_DiscernBarcode", "QuorlGlobal_DeinitBarcode"}, from);
    QCOMPARE(calls.size(), grabs + 2);
    QCOMPARE(calls.first(), QStringLiteral("QuorlGlobal_InitBarcode() = 1"));
    QCOMPARE(calls.last(), QStringLiteral("QuorlGlobal_DeinitBarcode() = 1"));
    QVERIFY(counter.finish({}));
}

// No primary video: the answer comes at once, without a grab.
void BarcodeTest::withoutPrimaryVideo()
{
    ReaderCounter counter(QJsonObject(), cameraWith({code("qr", "AB")}));
    auto page = counter.open();
    QVERIFY(page);
    QCOMPARE(send(*page, {QStringLiteral("singleReadBarcode")}), QStringList{"not find barcode!"});
    QCOMPARE(traceCalls(counter.rig, {"QuorlVideo_CreateImage", "QuorlGlobal_DiscernBarcode"}), QStringList());
    QVERIFY(counter.finish({}));
}

// A grab that brings no frame ends the search with the answer that nothing was found.
void BarcodeTest::frameThatCannotBeGrabbed()
{
    ReaderCounter counter(QJsonObject(), cameraWith({code("qr", "AB")}));
    auto page = counter.open();
    QVERIFY(page);
    QVERIFY(page->call(QStringLiteral("html_loaded"), {QStringLiteral("single_pri")}));
    counter.change({{"fail", QJsonObject{{"QuorlVideo_CreateImage", true}}}});
    QVERIFY(counter.rig.waitForRigLoaded());
    QCOMPARE(send(*page, {QStringLiteral("singleReadBarcode")}), QStringList{"not find barcode!"});
    QCOMPARE(traceCalls(counter.rig, {"QuorlGlobal_DiscernBarcode"}), QStringList());
    QVERIFY(counter.finish({}));
}

// The counter without a rig file: its cameras' frames hold no code, and their grain is never
// read as one.
void BarcodeTest::builtInRigFramesCarryNoCode()
{
    ServiceProcess service;
    QVERIFY(service.start());
    PageClient page;
    QVERIFY(page.connectTo(service.url()));
    QVERIFY(page.connectSignal(QStringLiteral("sendPrintInfo")));
    QVERIFY(page.call(QStringLiteral("html_loaded"), {QStringLiteral("single_pri")}));
    page.clearSignals();
    // Six full-size frames are searched before the answer.
    QVERIFY(page.call(QStringLiteral("get_actionType"), {QStringLiteral("singleReadBarcode")}, 60000));
    QCOMPARE(replies(page), QStringList{"not find barcode!"});
    QVERIFY(service.stop());
    QCOMPARE(service.exitCode(), 0);
}

QTEST_GUILESS_MAIN(BarcodeTest)
#include "tst_barcode.moc"
