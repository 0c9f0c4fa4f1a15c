/*
 * Runs the OCR engine's simulated library through the service and follows a recognition from the
 * page's discernOcr to the reply and the PDF. The rig description scripts the callbacks; the
 * service turns them into progress, text or failure replies and then has the library save the PDF
 * below the photo folder. The engine is initialised by the first request and kept until the page
 * closes or the service stops. The PDF can follow the text reply, so cases that need it wait for
 * both. Changing the script within a case needs waitForRigLoaded before the next request.
 */
#include "enginelogcheck.h"
#include "pdfinfo.h"
#include "rigtrace.h"
#include "stillpage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// Full-page recognition of the primary camera's frame: the OCR engine's start-up,
// progress, the text and its PDF, failures, and the page close that stops it.
class OcrTest : public QObject
{
    Q_OBJECT
private slots:
    void recognitionAnswersProgressTextAndPdf_data();
    void recognitionAnswersProgressTextAndPdf();
    void failedRecognition_data();
    void failedRecognition();
    void failedInitialisationIsRetried();
    void withoutPrimaryVideo();
    void secondRecognitionNamesPdfWhenResultArrives();
    void pdfNotWrittenIsLogged();
    void pageCloseStopsRecognition();
};

namespace {

using Callbacks = QList<QPair<int, int>>;

// Each pair is the flag and value of one callback. The cases use flag 2 for progress in percent
// and flag 1 for the end, with 0 for success and -1 for failure: {2, 30}, {1, 0} reports 30% and
// then the text.
QJsonObject ocrRig(const QString &text, const Callbacks &callbacks, int intervalMs = 10)
{
    QJsonArray steps;
    for (const auto &step : callbacks)
        steps.append(QJsonArray{step.first, step.second});
    return {{"ocr", QJsonObject{{"text", text}, {"callbacks", steps}, {"intervalMs", intervalMs}}}};
}

// Keeps the event loop running while it waits and returns false after ten seconds. It finds
// replies from earlier requests too, unless the signals were cleared.
bool waitForReply(const PageClient &page, const QString &reply)
{
    return QTest::qWaitFor([&] { return replies(page).contains(reply); }, 10000);
}

// pdftotext ends pages with a form feed and lines with line feeds.
QString pageText(const QString &pdfPath)
{
    return pdfText(pdfPath).remove(QLatin1Char('\f')).trimmed();
}

}  // namespace

void OcrTest::recognitionAnswersProgressTextAndPdf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Callbacks>("callbacks");
    QTest::addColumn<QString>("saveName");
    QTest::addColumn<QStringList>("progress");
    QTest::addColumn<QString>("pdfName");

    // A first value of 0 is not news; a repeated value is answered once; values after the
    // result, and flags or values the engine does not know, are dropped.
    const Callbacks steps{{2, 0}, {2, 30}, {2, 30}, {3, 5}, {2, 80}, {1, 0}, {2, 90}, {1, 7}};
    // Of the eight callbacks three are answered: 30, 80 and the text. The second 30, the 90 and
    // the rest leave no reply.
    QTest::newRow("without a pending name") << "Counter form 42\nAccount 7788" << steps << ""
                                            << QStringList{"ocrReadRate:30%", "ocrReadRate:80%"} << "pdfFile.pdf";
    QTest::newRow("with a pending name") << "办理事项 申请表" << Callbacks{{2, 100}, {1, 0}} << "form7"
                                         << QStringList{"ocrReadRate:100%"} << "form7.pdf";
    // Empty text is a result, not a failure: the reply has nothing after the colon, and a PDF of
    // one page is still written.
    QTest::newRow("empty text") << "" << Callbacks{{1, 0}} << "" << QStringList() << "pdfFile.pdf";
}

void OcrTest::recognitionAnswersProgressTextAndPdf()
{
    QFETCH(QString, text);
    QFETCH(Callbacks, callbacks);
    QFETCH(QString, saveName);
    QFETCH(QStringList, progress);
    QFETCH(QString, pdfName);

    CameraRig rig(stillCameras(), ocrRig(text, callbacks));
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    // The reply to the name is cleared away, so that the full list of replies can be compared
    // below.
    if (!saveName.isEmpty()) {
        QVERIFY(page->call("set_configValue", {"set_saveName:" + saveName}));
        page->clearSignals();
    }

    QVERIFY(page->call("get_actionType", {"discernOcr"}));
    QVERIFY(waitForReply(*page, "ocrReadContent:" + text));
    // The text reply does not mean that the PDF is there yet; checking the folder straight away
    // could find it empty.
    QVERIFY(QTest::qWaitFor([&] { return !traceCalls(rig, {"QuorlGlobal_SaveOcr"}).isEmpty(); }, 10000));
    QCOMPARE(replies(*page), QStringList{"discernOcr_success!"} + progress + QStringList{"ocrReadContent:" + text});

    const QString pdf = rig.photoFolder() + "/pdf/" + pdfName;
    // The whole folder is compared, so a second file under another name would fail as well.
    QCOMPARE(QDir(rig.photoFolder() + "/pdf").entryList(QDir::Files), QStringList{pdfName});
    QCOMPARE(pdfPageCount(pdf), 1);
    // Line breaks and runs of spaces are evened out on both sides, since the PDF's layout may
    // differ.
    QCOMPARE(pageText(pdf).simplified(), QString(text).simplified());

    // One frame went to the library (its release shows in the trace's accounting).
    QCOMPARE(withoutHandleNumbers(traceCalls(rig, {"QuorlGlobal_DiscernOcr"})),
             QStringList{"QuorlGlobal_DiscernOcr(1, image#, callback, ptr) = 1"});
    QVERIFY(rig.stop());
    QCOMPARE(rig.traceErrors(), QStringList());
    const QString log = rig.service().logText();
    QCOMPARE(engineLines(log, "getActionType", quoted("discernOcr:done")).size(), 1);
    // The recognised text must not appear in the log. Empty text is left out because every string
    // contains the empty one.
    if (!text.isEmpty()) {
        for (const QString &line : text.split('\n'))
            QVERIFY2(!log.contains(line), qPrintable(line));
    }
}

void OcrTest::failedRecognition_data()
{
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<QStringList>("expected");

    // The 60 after the failure is dropped: ocrRead_fail stays the last reply.
    QTest::newRow("recognition fails") << ocrRig("unused", {{2, 40}, {1, -1}, {2, 60}})
                                       << QStringList{"discernOcr_success!", "ocrReadRate:40%", "ocrRead_fail"};
    // The engine starts but the recognition call is refused, so the page gets a success reply and
    // then a failure. The scripted callbacks do not show up.
    QJsonObject refused = ocrRig("unused", {{2, 40}, {1, 0}});
    refused.insert("fail", QJsonObject{{"QuorlGlobal_DiscernOcr", true}});
    QTest::newRow("recognition does not start") << refused << QStringList{"discernOcr_success!", "ocrRead_fail"};
}

// The page hears of the failure and no PDF is written.
void OcrTest::failedRecognition()
{
    QFETCH(QJsonObject, extra);
    QFETCH(QStringList, expected);

    CameraRig rig(stillCameras(), extra);
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    QVERIFY(page->call("get_actionType", {"discernOcr"}));
    QVERIFY(waitForReply(*page, "ocrRead_fail"));
    QVERIFY(rig.stop());
    // Compared after the stop, so that a late reply would still be noticed.
    QCOMPARE(replies(*page), expected);
    // Not even the folder for PDFs is made when recognition fails.
    QVERIFY(!QFileInfo::exists(rig.photoFolder() + "/pdf"));
    QVERIFY(traceCalls(rig, {"QuorlGlobal_GetOcrPlainText", "QuorlGlobal_SaveOcr"}).isEmpty());
    QCOMPARE(rig.traceErrors(), QStringList());
}

// Without an OCR engine the recognition cannot start, which the page hears; the
// next call initialises again.
void OcrTest::failedInitialisationIsRetried()
{
    QJsonObject refused = ocrRig("second try", {{2, 50}, {1, 0}});
    refused.insert("fail", QJsonObject{{"QuorlGlobal_InitOcr", true}});
    CameraRig rig(stillCameras(), refused);
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    QVERIFY(page->call("get_actionType", {"discernOcr"}));
    // Compared without waiting: both replies are there when the call returns.
    QCOMPARE(replies(*page), QStringList({"discernOcr_failed!", "ocrRead_fail"}));

    rig.write(stillCameras(), ocrRig("second try", {{2, 50}, {1, 0}}));
    QVERIFY(rig.waitForRigLoaded());
    QVERIFY(page->call("get_actionType", {"discernOcr"}));
    QVERIFY(waitForReply(*page, "ocrReadContent:second try"));
    // Skips the two replies of the failed first request, which were not cleared.
    QCOMPARE(replies(*page).mid(2),
             QStringList({"discernOcr_success!", "ocrReadRate:50%", "ocrReadContent:second try"}));
    QVERIFY(rig.stop());
    // One call for the refused start and one for the retry: a failed start must not count as
    // initialised.
    QCOMPARE(traceCalls(rig, {"QuorlGlobal_InitOcr"}).size(), 2);
    QCOMPARE(rig.traceErrors(), QStringList());
}

// The engine still starts; nothing is recognised and the call ends early.
void OcrTest::withoutPrimaryVideo()
{
    CameraRig rig(stillCameras(), ocrRig("unused", {{1, 0}}));
    auto page = openLoadedPage(rig, "");
    QVERIFY(page);
    QVERIFY(page->call("get_actionType", {"discernOcr"}));
    // The success reply speaks for the engine's start alone; without a video no recognition
    // follows it.
    QCOMPARE(replies(*page), QStringList{"discernOcr_success!"});
    QVERIFY(rig.stop());
    QVERIFY(traceCalls(rig, {"QuorlGlobal_DiscernOcr", "QuorlVideo_CreateImage"}).isEmpty());
    // The engine was started for nothing but is still shut down once when the service stops.
    QCOMPARE(traceCalls(rig, {"QuorlGlobal_DeinitOcr"}), QStringList{"QuorlGlobal_DeinitOcr() = 1"});
    QCOMPARE(rig.traceErrors(), QStringList());
    const QString log = rig.service().logText();
    QCOMPARE(engineLines(log, "getActionType", quoted("discernOcr")).size(), 1);
    QCOMPARE(engineLines(log, "getActionType", quoted("discernOcr:done")).size(), 0);
}

// The engine stays initialised; progress starts afresh; a name set while the
// recognition runs names its PDF.
void OcrTest::secondRecognitionNamesPdfWhenResultArrives()
{
    CameraRig rig(stillCameras(), ocrRig("first page", {{2, 50}, {1, 0}}));
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    QVERIFY(page->call("get_actionType", {"discernOcr"}));
    QVERIFY(waitForReply(*page, "ocrReadContent:first page"));

    // The 400 ms between callbacks leave time to set the name while the recognition is running.
    rig.write(stillCameras(), ocrRig("second page", {{2, 50}, {1, 0}}, 400));
    QVERIFY(rig.waitForRigLoaded());
    page->clearSignals();
    QVERIFY(page->call("get_actionType", {"discernOcr"}));
    QVERIFY(page->call("set_configValue", {"set_saveName:late"}));
    QVERIFY(waitForReply(*page, "ocrReadContent:second page"));
    // There is no discernOcr_success! this time, because the engine is already initialised. The
    // 50% is answered again although the first run ended with the same value.
    QCOMPARE(replies(*page), QStringList({"set_saveName:late", "ocrReadRate:50%", "ocrReadContent:second page"}));
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(rig.photoFolder() + "/pdf/late.pdf"); }, 10000));
    QVERIFY(rig.stop());
    // Each PDF holds its own page: the second result did not overwrite the first.
    QCOMPARE(pageText(rig.photoFolder() + "/pdf/late.pdf"), QStringLiteral("second page"));
    QCOMPARE(pageText(rig.photoFolder() + "/pdf/pdfFile.pdf"), QStringLiteral("first page"));
    QCOMPARE(traceCalls(rig, {"QuorlGlobal_InitOcr"}).size(), 1);
    QCOMPARE(rig.traceErrors(), QStringList());
}

// The page still gets the text; the log tells that the PDF is missing.
void OcrTest::pdfNotWrittenIsLogged()
{
    CameraRig rig(stillCameras(), ocrRig("kept text", {{1, 0}}));
    // A plain file stands where the save folder should be, so no "pdf" folder can be made below it
    // and the save must fail.
    QFile blocker(rig.photoFolder() + "/blocker");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    rig.service().setIniValue("https/savePath", blocker.fileName());
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    QVERIFY(page->call("get_actionType", {"discernOcr"}));
    QVERIFY(waitForReply(*page, "ocrReadContent:kept text"));
    QVERIFY(QTest::qWaitFor([&] { return !traceCalls(rig, {"QuorlGlobal_SaveOcr"}).isEmpty(); }, 10000));
    QVERIFY(rig.stop());
    QCOMPARE(traceCalls(rig, {"QuorlGlobal_SaveOcr"}),
             QStringList{"QuorlGlobal_SaveOcr(\"" + blocker.fileName() + "/pdf/pdfFile.pdf\", 0) = 0"});
    const QString log = rig.service().logText();
    QVERIFY(log.contains("OCR PDF not written: \"" + blocker.fileName() + "/pdf/pdfFile.pdf\""));
    // The log names the file that is missing but does not repeat the recognised text.
    QVERIFY(!log.contains("kept text"));
    QCOMPARE(rig.traceErrors(), QStringList());
}

// "closeSignal" stops the recognition and shuts the engine down: nothing of it
// reaches the page afterwards, and the next call initialises again.
void OcrTest::pageCloseStopsRecognition()
{
    // With a second between callbacks, the close falls after 10% and well before the result.
    CameraRig rig(stillCameras(), ocrRig("never", {{2, 10}, {2, 20}, {2, 30}, {1, 0}}, 1000));
    auto page = openLoadedPage(rig);
    QVERIFY(page);
    QVERIFY(page->call("get_actionType", {"discernOcr"}));
    QVERIFY(waitForReply(*page, "ocrReadRate:10%"));
    QVERIFY(page->call("get_actionType", {"closeSignal"}));
    QVERIFY(!traceCalls(rig, {"QuorlGlobal_StopOcrDiscern"}).isEmpty());
    // Read right after the close: stopping and shutting down belong to that call and do not wait
    // for the service to end.
    QCOMPARE(traceCalls(rig, {"QuorlGlobal_DeinitOcr"}), QStringList{"QuorlGlobal_DeinitOcr() = 1"});

    rig.write(stillCameras(), ocrRig("after close", {{2, 70}, {1, 0}}));
    QVERIFY(rig.waitForRigLoaded());
    // The page loads again after its close, before it asks for another recognition.
    QVERIFY(page->call("html_loaded", {"two"}));
    page->clearSignals();
    QVERIFY(page->call("get_actionType", {"discernOcr"}));
    QVERIFY(waitForReply(*page, "ocrReadContent:after close"));
    QCOMPARE(replies(*page), QStringList({"discernOcr_success!", "ocrReadRate:70%", "ocrReadContent:after close"}));
    QVERIFY(rig.stop());
    // Looks at callbacks after the stop: the new run makes two, 70% and the result. A leftover 20%
    // or 30% of the stopped run would raise the count or come first.
    const QStringList laterCallbacks = rig.traceFrom("QuorlGlobal_StopOcrDiscern").filter("callback ocr(");
    QCOMPARE(laterCallbacks.size(), 2);
    QVERIFY(laterCallbacks.first().contains("callback ocr(2, 70, "));
    // The second start shows that the close really shut the engine down; without a close it would
    // stay at one.
    QCOMPARE(traceCalls(rig, {"QuorlGlobal_InitOcr"}).size(), 2);
    QCOMPARE(rig.traceErrors(), QStringList());
}

QTEST_GUILESS_MAIN(OcrTest)
#include "tst_ocr.moc"
