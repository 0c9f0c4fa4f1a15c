/*
 * Sends the showNaturalsign1Wgt request to a service whose signature control and signing customer
 * are scripted by the JSON entry given to CameraRig. The tests compare the trace of control calls,
 * rebuilt by signingCalls(), with the reply, the log and the signature file. The result of
 * StartSignature decides the path: 0 leads to saving and reading back the signature, the other
 * results tested here to the bare reply. verifyNothingLeft() then matches controls set against
 * controls cleared, and windows shown against windows closed.
 */
#include "enginelogcheck.h"
#include "rigtrace.h"
#include "stillpage.h"
#include "testfiles.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

// "showNaturalsign1Wgt": the signing window the control is set up with, the
// signature that comes back as base64 of a PNG, and the bare reply for every signing
// that ends without one. No control or window outlives a request.
class SignatureTest : public QObject
{
    Q_OBJECT
private slots:
    void windowLayout_data();
    void windowLayout();
    void confirmedSignatureComesBack();
    void linkAtTheSignatureFileIsReplaced();
    void noSignature_data();
    void noSignature();
    void secondRequestWhileSigning();
    void exitWhileSigning();
};

namespace {

const QString replyTag = QStringLiteral("SignatureFileBase64:");
// Start of the trace lines for calls on the control. The handle has no number here, so lines
// compared with it have to go through withoutHandleNumbers() first, as controlCalls() does.
const QString control = QStringLiteral("SignatureControlHost::dynamicCall(signatureControl#, ");

// Where a window puts its parts. For sizes given by the page the rows follow these sums: 600 x 300
// has a frame of 592 x 185, 8 narrower and 115 lower, and the buttons at y 190, the frame's height
// plus 5. The three buttons, each 120 wide, share the remaining width evenly: (600 - 360) / 4 = 60
// gives x 60, 240 and 420.
struct Layout
{
    QRect window;
    QSize frame;
    QList<QPoint> buttons;  // confirm, cancel, sign again
};

QJsonObject customer(const QJsonObject &entry)
{
    return {{"signatureControl", entry}};
}

// The set-up and signing calls the control gets for the layout, in order, as the trace shows them.
QStringList signingCalls(const Layout &layout, int signingResult)
{
    // The index of a text is also the button number and the index into layout.buttons, so all
    // three have to keep the same order.
    const QStringList texts{"确认", "取消", "重签"};
    QStringList calls{
        control + "\"MouseEnable(int)\", 1) = true",
        control + "\"SetPenWidth(int)\", 10) = true",
        control + "\"SetBkColor(int)\", 16777215) = true",
        control + "\"SetPenColor(int)\", 1) = true",
        control + "\"SetButtonFontSize(int)\", 25) = true",
        control
            + QStringLiteral("\"SetSignatureFrame(int, int, int, int, int, int)\", 1, 1, %1, %2, 2, 65793) = true")
                  .arg(layout.frame.width())
                  .arg(layout.frame.height())};
    for (int i = 0; i < 3; ++i) {
        calls << control
                     + QStringLiteral(
                           "\"SetButton(int, const QString&, int, int,int, int)\", %1, \"%2\", %3, %4, 120, 70) = true")
                           .arg(i)
                           .arg(texts[i])
                           .arg(layout.buttons[i].x())
                           .arg(layout.buttons[i].y());
    }
    const QRect &w = layout.window;
    // StartSignature is the eleventh call, at index 10, and tests below rely on that position. Its
    // result is 0 for a confirmed signature, 1 for a cancelled one and 2 for a time-out.
    calls << control + "\"SetTimeout(int)\", 60) = true"
          << control
                 + QStringLiteral(
                       "\"StartSignature(const QString&, int, int,int, int)\", \"手写签字\", %1, %2, %3, %4) = %5")
                       .arg(w.x())
                       .arg(w.y())
                       .arg(w.width())
                       .arg(w.height())
                       .arg(signingResult);
    return calls;
}

QStringList controlCalls(const CameraRig &rig)
{
    return withoutHandleNumbers(traceCalls(rig, {"SignatureControlHost::dynamicCall"}));
}

// Every control set was cleared and every window shown was closed again.
void verifyNothingLeft(const CameraRig &rig, int requests)
{
    // A control that could not be created is traced as null, so only the calls that returned a
    // handle need a matching clear. A failed QCOMPARE here returns from this helper alone: the
    // test is marked as failed, but its remaining lines still run.
    const QStringList lines = rig.traceLines();
    QCOMPARE(lines.filter(QStringLiteral("SignatureControlHost::setControl(")).size(), requests);
    QCOMPARE(lines.filter(QStringLiteral("SignatureControlHost::clear(")).size(),
             lines.filter(QRegularExpression("SignatureControlHost::setControl\\(.*= signatureControl#")).size());
    QCOMPARE(lines.filter(QStringLiteral("signature window closed")).size(),
             lines.filter(QStringLiteral("signature window shown")).size());
}

QString signatureFile(CameraRig &rig)
{
    return rig.service().homeDir() + QStringLiteral("/scanPhoto/test1.png");
}

}  // namespace

void SignatureTest::windowLayout_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QList<QPoint>>("buttons");

    // The default layout has its own numbers: the confirm button is on the right at x 420, and the
    // frame is 105 lower than the window (690 - 585) instead of 115.
    const QList<QPoint> defaultButtons{{420, 590}, {240, 590}, {60, 590}};
    QTest::newRow("page-given") << "100*50"
                                << "600*300" << QRect(100, 50, 600, 300) << QSize(592, 185)
                                << QList<QPoint>{{60, 190}, {240, 190}, {420, 190}};
    // The position is adjusted to the limited size: 2000 x 100 becomes 1280 x 200, then y 750
    // becomes 600, so that the window ends at 800, and x 300 becomes 0, because the window now
    // takes the whole width.
    QTest::newRow("too wide and too low, pushed onto the screen")
        << "300*750"
        << "2000*100" << QRect(0, 600, 1280, 200) << QSize(1272, 85) << QList<QPoint>{{230, 90}, {580, 90}, {930, 90}};
    QTest::newRow("too narrow and too high")
        << "0*0"
        << "400*900" << QRect(0, 0, 530, 800) << QSize(522, 685) << QList<QPoint>{{42, 690}, {204, 690}, {366, 690}};
    QTest::newRow("negative position kept") << "-20*-20"
                                            << "600*300" << QRect(-20, -20, 600, 300) << QSize(592, 185)
                                            << QList<QPoint>{{60, 190}, {240, 190}, {420, 190}};
    // Text that is no number counts as 0, so the position is (0, 0) and the size rises to the
    // smallest window, 530 x 200. The gap between the buttons is (530 - 360) / 4 = 42.5, cut down
    // to 42.
    QTest::newRow("numbers that are no numbers")
        << "a*b"
        << "x*y" << QRect(0, 0, 530, 200) << QSize(522, 85) << QList<QPoint>{{42, 90}, {204, 90}, {366, 90}};
    // Both arguments have to be pairs. With one of them malformed the other is dropped too, here a
    // valid 600*300.
    QTest::newRow("only the size is a pair: default")
        << "100"
        << "600*300" << QRect(680, 100, 590, 690) << QSize(582, 585) << defaultButtons;
    QTest::newRow("no arguments: default") << ""
                                           << "" << QRect(680, 100, 590, 690) << QSize(582, 585) << defaultButtons;
}

void SignatureTest::windowLayout()
{
    QFETCH(QString, position);
    QFETCH(QString, size);
    QFETCH(QRect, window);
    QFETCH(QSize, frame);
    QFETCH(QList<QPoint>, buttons);

    CameraRig rig(stillCameras(), customer({{"customer", "cancel"}, {"delayMs", 0}}));
    auto page = openLoadedPage(rig, QString());
    QVERIFY(page);
    QVERIFY(page->call("get_functionTypes", {"showNaturalsign1Wgt", position, size, "ignored"}));
    QCOMPARE(replies(*page), QStringList{replyTag});

    QCOMPARE(controlCalls(rig), signingCalls({window, frame, buttons}, 1) << control + "\"CancelSignature()\") = true");
    QCOMPARE(rig.traceLines().filter(QStringLiteral("signature window shown")).size(), 1);
    QVERIFY(rig.traceLines()
                .filter(QStringLiteral("signature window shown"))
                .first()
                .endsWith(QStringLiteral(" (%1, %2, %3, %4)")
                              .arg(window.x())
                              .arg(window.y())
                              .arg(window.width())
                              .arg(window.height())));
    verifyNothingLeft(rig, 1);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// The customer's strokes come back as ink in a PNG, both in the reply and in the
// signature file, which only this user can read, whatever it was before.
void SignatureTest::confirmedSignatureComesBack()
{
    const QJsonArray strokes{QJsonArray{QJsonArray{150, 100}, QJsonArray{250, 160}, QJsonArray{350, 100}},
                             QJsonArray{QJsonArray{200, 200}, QJsonArray{300, 200}}};
    CameraRig rig(stillCameras(), customer({{"customer", "confirm"}, {"strokes", strokes}, {"delayMs", 0}}));
    const QString file = signatureFile(rig);
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    {
        // The old file is readable by others, so the permission check further down fails if the
        // service merely writes into it. The block closes the file before the request is made.
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older signature");
        QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    }
    auto page = openLoadedPage(rig, QString());
    QVERIFY(page);
    QVERIFY(page->call("get_functionTypes", {"showNaturalsign1Wgt", "100*50", "600*300", ""}));
    QCOMPARE(replies(*page).size(), 1);
    QVERIFY(replies(*page).first().startsWith(replyTag));
    // fromBase64() skips characters that are not base64 instead of failing, so it takes the check
    // for the PNG header to show that the reply was decoded properly.
    const QByteArray png = QByteArray::fromBase64(replies(*page).first().mid(replyTag.size()).toLatin1());
    QVERIFY(png.startsWith("\x89PNG"));
    const QImage signature = QImage::fromData(png, "PNG");
    QCOMPARE(signature.size(), QSize(592, 185));
    // Ink where the first stroke ran (window (250, 160) is frame (249, 159)), white paper far from it.
    QVERIFY(qGray(signature.pixel(249, 159)) < 64);
    QCOMPARE(signature.pixel(10, 170), qRgb(255, 255, 255));

    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), png);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFileInfo(file).permissions() & others, QFileDevice::Permissions());

    const QStringList calls = controlCalls(rig);
    QCOMPARE(calls.mid(0, 11),
             signingCalls({QRect(100, 50, 600, 300), QSize(592, 185), {{60, 190}, {240, 190}, {420, 190}}}, 0));
    // The control writes a new file beside the signature file, which then takes its place.
    QCOMPARE(calls.size(), 14);
    // For test1.png this accepts names such as test1.aB3_x9.png: chopped(4) drops the .png, and
    // six word characters follow the dot. The fixed parts are escaped because they hold brackets
    // and dots.
    const QRegularExpression savedBeside(
        "^" + QRegularExpression::escape(control + "\"SaveSignature(const QString&)\", \"" + file.chopped(4) + ".")
        + "\\w{6}" + QRegularExpression::escape(".png\") = true") + "$");
    QVERIFY2(savedBeside.match(calls.at(11)).hasMatch(), qPrintable(calls.at(11)));
    // The trace gives only the length of the base64 text, which has to equal that of the reply
    // without its tag. CancelSignature follows a confirmed signature as well.
    QCOMPARE(calls.mid(12), QStringList({control
                                             + QStringLiteral("\"GetBase64Signature()\") = <base64 %1 chars>")
                                                   .arg(replies(*page).first().size() - replyTag.size()),
                                         control + "\"CancelSignature()\") = true"}));
    // Hidden files are listed too, so a leftover of the file written beside this one would show
    // up.
    QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"test1.png"});
    verifyNothingLeft(rig, 1);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
    // The log holds the length of the signature, never the signature.
    const QString log = rig.service().logText();
    QVERIFY(!log.contains(replies(*page).first().mid(replyTag.size(), 40)));
}

// A link at the signature file's place is replaced by the new file: what it points to
// keeps its content and its permissions.
void SignatureTest::linkAtTheSignatureFileIsReplaced()
{
    const QJsonArray strokes{QJsonArray{QJsonArray{150, 100}, QJsonArray{250, 160}}};
    CameraRig rig(stillCameras(), customer({{"customer", "confirm"}, {"strokes", strokes}, {"delayMs", 0}}));
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString target = elsewhere.path() + "/notes.txt";
    {
        QFile notes(target);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("someone else's notes");
    }
    // Read access for the group and others makes it visible if owner-only permissions are applied
    // through the link to its target.
    const QFileDevice::Permissions shared =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(target, shared));
    const QString file = signatureFile(rig);
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QVERIFY(QFile::link(target, file));

    auto page = openLoadedPage(rig, QString());
    QVERIFY(page);
    QVERIFY(page->call("get_functionTypes", {"showNaturalsign1Wgt", "100*50", "600*300", ""}));
    QCOMPARE(replies(*page).size(), 1);
    const QByteArray png = QByteArray::fromBase64(replies(*page).first().mid(replyTag.size()).toLatin1());
    QVERIFY(png.startsWith("\x89PNG"));

    QCOMPARE(fileBytes(target), QByteArray("someone else's notes"));
    // Besides the owner bits, Qt reports what the current user may do in the User bits. They are
    // masked out because the expected value does not hold them.
    QCOMPARE(QFileInfo(target).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), shared);
    // Created after the request, since a QFileInfo keeps what it has once read about a file.
    const QFileInfo saved(file);
    QVERIFY(!saved.isSymLink());
    QCOMPARE(fileBytes(file), png);
    QCOMPARE(saved.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

void SignatureTest::noSignature_data()
{
    QTest::addColumn<QJsonObject>("entry");
    // What StartSignature returns; -1 is no result of the control but marks the row in which there
    // is none.
    QTest::addColumn<int>("signingResult");
    QTest::addColumn<QString>("logLine");

    const QJsonArray stroke{QJsonArray{QJsonArray{150, 100}, QJsonArray{250, 160}}};
    QTest::newRow("the customer cancels") << QJsonObject{{"customer", "cancel"}, {"strokes", stroke}} << 1
                                          << "the signing ended without a signature: \"1\"";
    // The control is set up with SetTimeout(60), so units of 10 ms end the wait after about 600
    // ms.
    QTest::newRow("the time-out passes") << QJsonObject{{"customer", "wait"}, {"timeoutUnitMs", 10}} << 2
                                         << "the signing ended without a signature: \"2\"";
    QTest::newRow("the control is missing") << QJsonObject{{"installed", false}, {"customer", "confirm"}} << -1
                                            << "the signature control could not be created";
}

void SignatureTest::noSignature()
{
    QFETCH(QJsonObject, entry);
    QFETCH(int, signingResult);
    QFETCH(QString, logLine);

    CameraRig rig(stillCameras(), customer(entry));
    auto page = openLoadedPage(rig, QString());
    QVERIFY(page);
    QVERIFY(page->call("get_functionTypes", {"showNaturalsign1Wgt", "", "", ""}));
    QCOMPARE(replies(*page), QStringList{replyTag});

    const QStringList calls = controlCalls(rig);
    // Eleven set-up and signing calls plus CancelSignature. The count is the same without a
    // control: the calls are still made, and the two checked below are traced as invalid.
    QCOMPARE(calls.size(), 12);
    QCOMPARE(calls.filter(QStringLiteral("SaveSignature")), QStringList());
    if (signingResult < 0) {
        QCOMPARE(traceCalls(rig, {"SignatureControlHost::setControl"}),
                 QStringList{"SignatureControlHost::setControl(\"{22F1AC1E-518D-4C33-9A3F-56C8F88F98CB}\") = null"});
        QVERIFY(calls.last().endsWith(" = invalid"));
        QVERIFY(calls.at(10).endsWith(" = invalid"));
    } else {
        QVERIFY(calls.at(10).endsWith(QStringLiteral(" = %1").arg(signingResult)));
    }
    QVERIFY(!QFileInfo::exists(signatureFile(rig)));
    verifyNothingLeft(rig, 1);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
    QCOMPARE(engineLines(rig.service().logText(), "Signature::collect", logLine).size(), 1);
}

// While the customer signs, pages keep being served; a second request gets the bare
// reply at once and opens no second window.
void SignatureTest::secondRequestWhileSigning()
{
    CameraRig rig(stillCameras(), customer({{"customer", "wait"}, {"timeoutUnitMs", 100}}));
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    auto other = rig.openPage();
    QVERIFY(other);

    // invoke() comes back without waiting for the response, and its number serves
    // waitForResponse() further down. With call() the test would be held up until the signing is
    // over.
    const int signing = page->invoke("get_functionTypes", {"showNaturalsign1Wgt", "", "", ""});
    // The second request must not be sent before the window is up, or it could be the one that
    // opens it.
    QTRY_COMPARE(rig.traceLines().filter(QStringLiteral("signature window shown")).size(), 1);
    QVERIFY(other->call("get_functionTypes", {"showNaturalsign1Wgt", "", "", ""}));
    QCOMPARE(replies(*other).filter(replyTag), QStringList{replyTag});
    QVERIFY(other->call("get_actionType", {"getVersion"}));
    QCOMPARE(replies(*other).filter(QStringLiteral("currentVersion:")).size(), 1);
    // The live preview went on meanwhile.
    const int frames = page->signalCount(QStringLiteral("send_priImgData"));
    // Two frames beyond the count, as a single one could have been on its way already.
    QVERIFY(page->waitForSignal(QStringLiteral("send_priImgData"), frames + 2));

    // 60 units of 100 ms make the signing last about 6 seconds, which leaves time for the checks
    // above and fits into the 15 seconds allowed here.
    QVERIFY(page->waitForResponse(signing, 15000));
    // Counted again after the end of the signing, to show that the second request was not put off
    // and carried out later.
    QCOMPARE(rig.traceLines().filter(QStringLiteral("signature window shown")).size(), 1);
    QCOMPARE(traceCalls(rig, {"SignatureControlHost::setControl"}).size(), 1);
    verifyNothingLeft(rig, 1);
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// The tray's exit path ends the signing: the window goes, the control is released, and
// the service ends cleanly while the page still waits for its answer.
void SignatureTest::exitWhileSigning()
{
    CameraRig rig(stillCameras(), customer({{"customer", "wait"}}));
    auto page = openLoadedPage(rig, QString());
    QVERIFY(page);
    page->invoke("get_functionTypes", {"showNaturalsign1Wgt", "", "", ""});
    QTRY_COMPARE(rig.traceLines().filter(QStringLiteral("signature window shown")).size(), 1);
    QVERIFY(rig.stop());
    // Checked after the stop, because the window is closed and the control cleared during the
    // exit.
    verifyNothingLeft(rig, 1);
    QCOMPARE(rig.traceErrors(), QStringList());
}

QTEST_GUILESS_MAIN(SignatureTest)
#include "tst_signature.moc"
