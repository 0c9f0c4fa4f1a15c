/*
 * Sends extreme numbers to the running service and checks how each is bounded before it reaches a
 * library call. A row holds the requests, the replies expected in order, and fragments that the
 * rig's trace must or must not show. The single test function makes a small image, plays the
 * requests one after another on one page and then asks for the version, whose reply shows that the
 * service still answers. Because the page is shared within a row, a setting made by one request
 * acts on the next.
 */
#include "rigtrace.h"
#include "stillpage.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Numbers a page sends at the edges of an int, or beyond what a screen, an image or
// a canvas holds, through the running service: each command answers as it does for
// a number it cannot read, and the service lives on. The sanitizer build ends the
// service at the first overflow, which fails the case.
class PageNumbersTest : public QObject
{
    Q_OBJECT
private slots:
    void boundedBeforeUse_data();
    void boundedBeforeUse();
};

namespace {

using Requests = QList<QStringList>;  // each: the bridge method, then its arguments

const QString versionReply = QStringLiteral("currentVersion:v20181106qz");

// Each caller gives the command's name and three arguments, with empty strings for those not used.
QStringList command(const QStringList &arguments)
{
    return QStringList{"get_functionTypes"} + arguments;
}

// The simulated customer cancels without delay, so a signing row gets its reply without anyone at
// the window.
QJsonObject customerCancels()
{
    return {{"signatureControl", QJsonObject{{"customer", "cancel"}, {"delayMs", 0}}}};
}

// The trace from `from` on as one text, with the handles' numbers left out.
QString traceText(const CameraRig &rig, int from)
{
    // Handles read as image# or video#, which lets a row name a call without knowing the handle's
    // number.
    return withoutHandleNumbers(rig.traceLines().mid(from)).join(QLatin1Char('\n'));
}

}  // namespace

void PageNumbersTest::boundedBeforeUse_data()
{
    QTest::addColumn<Requests>("requests");  // "{dir}" is the test's folder, holding a 100 x 50 page.png
    QTest::addColumn<QJsonObject>("rigExtra");
    QTest::addColumn<QStringList>("replies");  // each the start of the reply at its place
    QTest::addColumn<QStringList>("traced");   // fragments the stand-ins' trace shows
    QTest::addColumn<QStringList>("untraced");

    const QString blend = QStringLiteral("savePhoto_success:{dir}/pageblend.jpg");
    // Numbers are judged one by one: 2147483647 becomes 0, while the 5 beside it and the size 600
    // by 300 are kept.
    QTest::newRow("signing window at the int's end")
        << Requests{command({"showNaturalsign1Wgt", "2147483647*5", "600*300", ""})} << customerCancels()
        << QStringList{"SignatureFileBase64:"}
        << QStringList{"\"StartSignature(const QString&, int, int,int, int)\", \"手写签字\", 0, 5, 600, 300)"}
        << QStringList();
    // Both sides of the size are out of range and fall back to 530 by 200; the position 100, 50
    // stays.
    QTest::newRow("signing window beyond a screen")
        << Requests{command({"showNaturalsign1Wgt", "100*50", "32768*-40000", ""})} << customerCancels()
        << QStringList{"SignatureFileBase64:"}
        << QStringList{"\"StartSignature(const QString&, int, int,int, int)\", \"手写签字\", 100, 50, 530, 200)"}
        << QStringList();
    // The smallest int arrives at the library as -1.
    QTest::newRow("both cameras, audio at the int's start")
        << Requests{command({"DoubleRecording", "{dir}/both.avi", "-2147483648", ""})} << QJsonObject()
        << QStringList{"priRecord_start"} << QStringList{", -1, 15, 1, 1920, 1080, 1) = 1"} << QStringList();
    QTest::newRow("text still at the int's end")
        << Requests{command({"setTextPhotoPriDev", "2147483647", "255", ""})} << QJsonObject() << QStringList()
        << QStringList{"QuorlImage_DrawText(image#, font#, 0, 0, "} << QStringList();
    QTest::newRow("watermark at the int's end, then a still")
        << Requests{command({"enablePriWord", "2147483647", "255", ""}), {"photoBtnClicked", "primaryDev_"}}
        << QJsonObject() << QStringList() << QStringList{"QuorlVideo_EnableAddText(video#, font#, 0, 0, "}
        << QStringList();
    // The two numbers sit on either side of the limit: -32768 becomes 0, and 32767 is still passed
    // on as it is.
    QTest::newRow("date stamp beyond a screen")
        << Requests{command({"enablePriDate", "-32768*32767", "255", ""}), {"photoBtnClicked", "primaryDev_"}}
        << QJsonObject() << QStringList() << QStringList{"QuorlVideo_EnableDate(video#, font#, 0, 32767, 255, 0)"}
        << QStringList();
    // Both sizes end as 0 in the rectangle instead of being carried through the arithmetic.
    QTest::newRow("primary scan size at the int's start")
        << Requests{command({"setScanSizePri", "-2147483648", "-2147483648", ""})} << QJsonObject() << QStringList()
        << QStringList{"QuorlGlobal_CreateRect(320, 240, 0, 0) = rect#"} << QStringList();
    QTest::newRow("secondary scan size at the int's start")
        << Requests{command({"setScanSizeSub", "-2147483648", "-2147483648", ""})} << QJsonObject() << QStringList()
        << QStringList{"QuorlGlobal_CreateRect(320, 240, 0, 0) = rect#"} << QStringList();
    // The rectangle 0, 0, 100, 50 is the whole of page.png, so the oversized lift takes nothing
    // away and the blend is still saved.
    QTest::newRow("lifted to the int's end")
        << Requests{command({"liftSizeBlend", "{dir}/page.png", "2147483647*2147483647", ""})} << QJsonObject()
        << QStringList{blend} << QStringList{"QuorlGlobal_CreateRect(0, 0, 100, 50) = rect#"} << QStringList();
    // One past the limit: the command fails before the library is asked to resize. The rows with
    // 10000 below show that the limit itself is allowed, for width and height alike.
    QTest::newRow("lifted and scaled past the largest side")
        << Requests{command({"liftSizeBlend", "{dir}/page.png", "", "10001*10"})} << QJsonObject()
        << QStringList{"savePhoto_fail!"} << QStringList() << QStringList{"QuorlImage_Resize(image#, 10001, 10, "};
    // 20000 by 20000 is 400 million pixels, about 1.6 GB at four bytes each, so the refusal must
    // come before the canvas is made.
    QTest::newRow("lifted onto a canvas of gigabytes")
        << Requests{command({"liftSizeBlend", "{dir}/page.png", "", "20000*20000"})} << QJsonObject()
        << QStringList{"savePhoto_fail!"} << QStringList() << QStringList{"QuorlImage_Resize(image#, 20000, 20000, "};
    QTest::newRow("lifted and scaled to the largest width")
        << Requests{command({"liftSizeBlend", "{dir}/page.png", "", "10000*10"})} << QJsonObject() << QStringList{blend}
        << QStringList{"QuorlImage_Resize(image#, 10000, 10, 0) = 1"} << QStringList();
    QTest::newRow("lifted and scaled to the largest height")
        << Requests{command({"liftSizeBlend", "{dir}/page.png", "", "10*10000"})} << QJsonObject() << QStringList{blend}
        << QStringList{"QuorlImage_Resize(image#, 10, 10000, 0) = 1"} << QStringList();
    // The date stamp is there to make the font visible in the trace: its typeface is still made at
    // 60 by 60.
    QTest::newRow("font beyond a screen keeps the size")
        << Requests{command({"setFontProperty", "32768", "", ""}), command({"enablePriDate", "10*10", "255", ""})}
        << QJsonObject() << QStringList() << QStringList{"QuorlGlobal_CreateTypeface(60, 60, "} << QStringList();
    const QStringList saveStill{"get_actionType", "savePhotoPriDev"};
    // 65536 is one more than 16 bits hold. The still is saved all the same, without a resolution
    // being set.
    QTest::newRow("resolution beyond a JPEG writes none")
        << Requests{command({"setImageProperty", "65536", "", ""}), {"photoBtnClicked", "primaryDev_"}, saveStill}
        << QJsonObject() << QStringList{"savePhoto_success:"} << QStringList() << QStringList{"QuorlImage_SetXDPI"};
    QTest::newRow("largest resolution a JPEG holds")
        << Requests{command({"setImageProperty", "65535", "", ""}), {"photoBtnClicked", "primaryDev_"}, saveStill}
        << QJsonObject() << QStringList{"savePhoto_success:"} << QStringList{"QuorlImage_SetXDPI(image#, 65535) = 1"}
        << QStringList();
}

void PageNumbersTest::boundedBeforeUse()
{
    QFETCH(Requests, requests);
    QFETCH(QJsonObject, rigExtra);
    // This local name hides the helper function of the same name, which is why it is called as
    // ::replies below.
    QFETCH(QStringList, replies);
    QFETCH(QStringList, traced);
    QFETCH(QStringList, untraced);

    QTemporaryDir files;
    QImage source(QSize(100, 50), QImage::Format_RGB32);
    source.fill(Qt::red);
    QVERIFY(source.save(files.filePath("page.png"), "PNG"));
    CameraRig rig(stillCameras(), rigExtra);
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    // Marks where the requests begin, so that a call made while the page opened cannot satisfy a
    // fragment.
    const int from = rig.traceLines().size();

    // Each request is a copy, because filling in the folder and taking off the method change it.
    for (QStringList request : requests) {
        request.replaceInStrings(QStringLiteral("{dir}"), files.path());
        const QString method = request.takeFirst();
        QVERIFY2(page->call(method, request), qPrintable(method + ' ' + request.join(';')));
    }
    QVERIFY(page->call("get_actionType", {"getVersion"}));
    // Requests and replies get the folder filled in, the trace fragments do not; a row must not
    // use {dir} in those.
    replies.replaceInStrings(QStringLiteral("{dir}"), files.path());
    const QStringList got = ::replies(*page);
    // The extra one is the version. A row that expects no replies thereby also checks that its
    // commands stay silent.
    QCOMPARE(got.size(), replies.size() + 1);
    for (int i = 0; i < replies.size(); ++i)
        QVERIFY2(got[i].startsWith(replies[i]), qPrintable(got[i]));
    QCOMPARE(got.last(), versionReply);

    const QString trace = traceText(rig, from);
    for (const QString &fragment : traced)
        QVERIFY2(trace.contains(fragment), qPrintable(fragment));
    for (const QString &fragment : untraced)
        QVERIFY2(!trace.contains(fragment), qPrintable(fragment));
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

QTEST_MAIN(PageNumbersTest)
#include "tst_pagenumbers.moc"
