// OCR of the camera library: the rig's callbacks come from the recogniser's thread and end with a
// stop; the text and its PDF belong to the last result. Template OCR reads our template files and
// answers the rig's fields, never past their end.
#include "CameraFixture.h"
#include "EventLog.h"
#include "pdfinfo.h"

#include <QFile>
#include <QJsonArray>

#include <thread>

using platformtest::Bench;
using platformtest::camera;
using platformtest::resolutions;

namespace {

// One callback as it arrives. The rig writes it as a pair, so [2, 40] comes as flag 2 and value
// 40.
struct OcrStep
{
    int flag;
    int value;
};

// The log itself is passed as the user pointer and cast back unchecked, so callers must hand over
// the address of an OcrLog and keep it alive until recognition has ended.
struct OcrLog : platformtest::EventLog<OcrStep>
{
    static void QUORL_CALL onOcr(int flag, int value, void *user) { static_cast<OcrLog *>(user)->add({flag, value}); }
};

// Pairs one small camera with a single scripted section, either "ocr" or "templateOcr".
QJsonObject rigWith(const QString &key, const QJsonObject &entry)
{
    const QJsonObject sizes = resolutions(QStringLiteral("MJPG"), {{160, 120}});
    return {{QStringLiteral("cameras"), QJsonArray{camera(QStringLiteral("doc"), 1, QStringLiteral("#3050c8"), sizes)}},
            {key, entry}};
}

// Copies the text and frees nothing: a string the caller owns, such as the plain text, still has
// to be destroyed. Null gives an empty string, so a missing text fails a comparison instead of
// crashing it.
QString textOf(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

}  // namespace

class QuorlDllOcrTest : public CameraTestCase
{
    Q_OBJECT

private slots:
    // Follows one recognition through its states: refused before the engine starts, without text
    // before a result, then text and PDF once the callbacks are through.
    void recognitionCallsBackAndSavesItsText()
    {
        bench().setRig(rigWith(QStringLiteral("ocr"),
                               {{QStringLiteral("text"), QStringLiteral("Form 12")},
                                {QStringLiteral("callbacks"), QJsonArray{QJsonArray{2, 40}, QJsonArray{1, 0}}},
                                {QStringLiteral("intervalMs"), 5}}));
        OpenCamera doc(0, QUORL_SUBTYPE_MJPG, 0);
        QuorlImage image = QuorlVideo_CreateImage(doc.video, 0, nullptr);
        OcrLog log;
        // Nothing before the engine is up, and no text before a result.
        QCOMPARE(QuorlGlobal_DiscernOcr(1, image, OcrLog::onOcr, &log), 0);
        QCOMPARE(QuorlGlobal_InitOcr(), 1);
        QVERIFY(!QuorlGlobal_GetOcrPlainText(0));
        const QString pdf = bench().path(QStringLiteral("page.pdf"));
        // Without a result there is nothing to save, and the call reports 0.
        QCOMPARE(QuorlGlobal_SaveOcr(reinterpret_cast<const char16_t *>(pdf.utf16()), 0), 0);

        QCOMPARE(QuorlGlobal_DiscernOcr(1, image, OcrLog::onOcr, &log), 1);
        QuorlImage_Release(image);  // the recogniser keeps what it needs
        // The rig scripts two callbacks, and the text is read after the second. Checking the flag
        // of one and the value of the other shows that they came in the scripted order.
        QVERIFY(log.waitFor(2));
        QCOMPARE(log.at(0).event.flag, 2);
        QCOMPARE(log.at(1).event.value, 0);
        QVERIFY(log.at(0).thread != std::this_thread::get_id());
        char16_t *text = QuorlGlobal_GetOcrPlainText(0);
        QCOMPARE(textOf(text), QStringLiteral("Form 12"));
        QCOMPARE(QuorlGlobal_DestroyString(text), 1);
        QCOMPARE(QuorlGlobal_SaveOcr(reinterpret_cast<const char16_t *>(pdf.utf16()), 0), 1);
        // Text taken from a PDF page may carry surrounding white space, so it is trimmed first.
        QCOMPARE(pdfText(pdf).trimmed(), QStringLiteral("Form 12"));
        QCOMPARE(QuorlGlobal_DeinitOcr(), 1);
        // Recognised text may be private, so the trace must not contain it.
        QCOMPARE(bench().traceMatching(QStringLiteral("Form 12")), QStringList());
    }

    void stopEndsARunningRecognition()
    {
        // With 60000 ms between callbacks the recognition is still running when the stop arrives,
        // and a stop that waited for the script would be plainly visible as a delay of a minute.
        bench().setRig(rigWith(QStringLiteral("ocr"),
                               {{QStringLiteral("callbacks"), QJsonArray{QJsonArray{2, 10}, QJsonArray{1, 0}}},
                                {QStringLiteral("intervalMs"), 60000}}));
        OpenCamera doc(0, QUORL_SUBTYPE_MJPG, 0);
        QuorlImage image = QuorlVideo_CreateImage(doc.video, 0, nullptr);
        OcrLog log;
        QCOMPARE(QuorlGlobal_InitOcr(), 1);
        QCOMPARE(QuorlGlobal_DiscernOcr(1, image, OcrLog::onOcr, &log), 1);
        QCOMPARE(QuorlGlobal_StopOcrDiscern(), 1);
        QCOMPARE(log.size(), size_t(0));
        QCOMPARE(QuorlGlobal_DeinitOcr(), 1);
        // After the engine is shut down there is nothing left to stop, so the answer is 0.
        QCOMPARE(QuorlGlobal_StopOcrDiscern(), 0);
        QuorlImage_Release(image);
    }

    // The template names two fields but the rig answers one. The result must be sized by the
    // answer, so a loop over the template's count would run past its end.
    void templateFieldsStayWithinTheResult()
    {
        bench().setRig(rigWith(
            QStringLiteral("templateOcr"),
            {{QStringLiteral("fields"), QJsonArray{QJsonArray{QStringLiteral("Name"), QStringLiteral("Li:Lei;")}}}}));
        QFile file(bench().path(QStringLiteral("form.tmpl")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A comment line, an empty line and padding around a name: two fields remain, and the
        // second must read Address without its spaces.
        file.write("# two fields\nName\n\n  Address  \n");
        file.close();
        const QString windowsPath = QString(file.fileName()).replace(QLatin1Char('/'), QLatin1Char('\\'));
        OpenCamera doc(0, QUORL_SUBTYPE_MJPG, 0);
        QuorlImage image = QuorlVideo_CreateImage(doc.video, 0, nullptr);

        QCOMPARE(QuorlGlobal_InitTemplOcr(), 1);
        QuorlTempl templ = QuorlGlobal_CreateTemplFromFile(reinterpret_cast<const char16_t *>(windowsPath.utf16()), 0);
        QVERIFY(templ);
        QCOMPARE(QuorlTempl_GetFieldCount(templ), 2);
        QCOMPARE(textOf(QuorlTempl_GetFieldName(templ, 1)), QStringLiteral("Address"));
        QVERIFY(!QuorlGlobal_CreateTemplFromFile(u"/no/such/form.tmpl", 0));

        QCOMPARE(QuorlGlobal_DiscernTempl(image, templ, 0, 0), 1);
        // Recognition was merely started above; the result is fetched after this wait has
        // succeeded.
        QCOMPARE(QuorlGlobal_WaitTemplDiscern(), 1);
        QuorlTempl result = QuorlGlobal_GetTemplResult();
        QVERIFY(result);
        QCOMPARE(QuorlTempl_GetFieldCount(result), 1);
        QCOMPARE(textOf(QuorlTempl_GetFieldName(result, 0)), QStringLiteral("Name"));
        // The colon and semicolon belong to the value and must not be taken for separators.
        QCOMPARE(textOf(QuorlTempl_GetFieldResult(result, 0)), QStringLiteral("Li:Lei;"));
        // Reading past the result's end is a caller's fault the trace reports.
        expectErrorLines();
        // With one field the valid index is 0, so 1 is the first beyond the end. It gives null and
        // one error line.
        QVERIFY(!QuorlTempl_GetFieldResult(result, 1));
        QCOMPARE(bench().traceMatching(QStringLiteral("ERROR index out of range")).size(), 1);

        QCOMPARE(QuorlTempl_Release(result), 1);
        QCOMPARE(QuorlTempl_Release(templ), 1);
        // The second release is refused with 0 and leaves its own error line, covered by the
        // expectErrorLines call above.
        QCOMPARE(QuorlTempl_Release(templ), 0);
        QCOMPARE(bench().traceMatching(QStringLiteral("ERROR double release")).size(), 1);
        QCOMPARE(QuorlGlobal_DeinitTemplOcr(), 1);
        QuorlImage_Release(image);
        QCOMPARE(bench().traceMatching(QStringLiteral("Li:Lei")), QStringList());
    }
};

// Unlike the guiless main, this one creates a GUI application object when the GUI module is
// linked.
QTEST_MAIN(QuorlDllOcrTest)
#include "tst_quorldll_ocr.moc"
