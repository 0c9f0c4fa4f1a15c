#include "configvalues.h"
#include "enginelog.h"
#include "librarytext.h"
#include "photonaming.h"
#include "quorlDll.h"
#include "quorl_socket.h"
#include "regularfile.h"
#include "vorlixlibrary.h"

#include "Vorlix.h"

#include <QDir>

namespace {

constexpr int ocrFinished = 1;
constexpr int ocrProgressed = 2;
constexpr int ocrResultReady = 0;
constexpr int ocrFailed = -1;
// ocrProgress once a recognition has ended: later progress is not answered.
constexpr int ocrEnded = -1;

const char ocrFailReply[] = "ocrRead_fail";
const char templateResultTag[] = "DiscernOCRTempl_result:";

QString libraryString(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

}  // namespace

struct quorl_socket::Ocr
{
    quorl_socket &engine;

    static void QUORL_CALL callback(int flag, int value, void *user);
    void answerProgress(int value) const;
    void answerText() const;
    QString templateFields(QuorlTempl templ, QuorlTempl result) const;
};

// Recognises the primary video's current frame; progress, the text and the PDF
// follow through the callback.
HandlerEnd quorl_socket::discernOcr(const Request &)
{
    if (!ocrInited) {
        ocrInited = QuorlGlobal_InitOcr() != 0;
        emit s_sendPrintInfo(ocrInited ? QStringLiteral("discernOcr_success!") : QStringLiteral("discernOcr_failed!"));
    }
    if (!priVideo)
        return HandlerEnd::ReturnedEarly;
    ocrProgress = 0;
    if (priImage)
        QuorlImage_Release(priImage);
    priImage = QuorlVideo_CreateImage(priVideo, 0, priView);
    if (!priImage)
        return HandlerEnd::ReturnedEarly;
    // A recognition that does not start calls nothing back, so the page hears it here.
    if (!QuorlGlobal_DiscernOcr(1, priImage, &Ocr::callback, this)) {
        ocrProgress = ocrEnded;
        emit s_sendPrintInfo(QLatin1String(ocrFailReply));
    }
    QuorlImage_Release(priImage);
    priImage = nullptr;
    return HandlerEnd::Finished;
}

// On the library's thread: progress and failure are answered from here; the text
// and the PDF read the library and the pending name, so they go to the GUI thread.
void QUORL_CALL quorl_socket::Ocr::callback(int flag, int value, void *user)
{
    auto *engine = static_cast<quorl_socket *>(user);
    if (flag == ocrProgressed) {
        Ocr{*engine}.answerProgress(value);
        return;
    }
    if (flag != ocrFinished)
        return;
    engine->ocrProgress = ocrEnded;
    if (value == ocrResultReady)
        QMetaObject::invokeMethod(
            engine, [engine] { Ocr{*engine}.answerText(); }, Qt::QueuedConnection);
    else if (value == ocrFailed)
        emit engine->s_sendPrintInfo(QLatin1String(ocrFailReply));
}

// Each new value once, and none after the recognition ended.
void quorl_socket::Ocr::answerProgress(int value) const
{
    int last = engine.ocrProgress.load();
    if (value == last || last < 0 || !engine.ocrProgress.compare_exchange_strong(last, value))
        return;
    emit engine.s_sendPrintInfo(QStringLiteral("ocrReadRate:%1%").arg(value));
}

// The name pending when the result arrives names the PDF.
void quorl_socket::Ocr::answerText() const
{
    char16_t *text = QuorlGlobal_GetOcrPlainText(0);
    emit engine.s_sendPrintInfo(QStringLiteral("ocrReadContent:") + libraryString(text));
    const QString folder = configValue(g_savePath) + QStringLiteral("/pdf");
    QDir().mkpath(folder);
    if (const std::optional<QString> name = takeFileBaseName(QStringLiteral("pdfFile"))) {
        const QString file = QDir::toNativeSeparators(folder + QLatin1Char('/') + *name + QStringLiteral(".pdf"));
        if (!QuorlGlobal_SaveOcr(libraryText(file), 0))
            ENGINE_LOG << "OCR PDF not written:" << file;
    }
    QuorlGlobal_DestroyString(text);
}

// Recognises an image file with the face and OCR library, which gets the path as
// the page wrote it. A build that lacks the recognition call cannot recognise, so
// the page hears the same as without a device.
HandlerEnd quorl_socket::recogniseImageFile(const Request &request)
{
    if (request.type2.isEmpty())
        return HandlerEnd::Finished;
    VorlixLibrary vorlix;
    if (!vorlix.isLoaded()) {
        emit s_sendPrintInfo(QStringLiteral("VLBaseOCRD_initFail"));
        return HandlerEnd::Finished;
    }
    const auto deviceCount = vorlix.resolve<VLGetDevCountFunction>("VLGetDevCount");
    const auto ocrResult = vorlix.resolve<VLGetOcrResultFunction>("VLGetOcrResult");
    if (!deviceCount || deviceCount() <= 0 || !ocrResult) {
        emit s_sendPrintInfo(QStringLiteral("VLBaseOCRD_initFail"));
        return HandlerEnd::Finished;
    }
    char16_t *text = isSafeToOpen(request.type2) ? ocrResult(libraryText(request.type2)) : nullptr;
    const QString recognised = libraryString(text);
    emit s_sendPrintInfo(recognised.isEmpty() ? QStringLiteral("VLBaseOCRD_fail")
                                              : QStringLiteral("VLBaseOCR_success:") + recognised);
    const auto releaseText = vorlix.resolve<VLReleaseStringFunction>("VLReleaseString");
    if (text && releaseText)
        releaseText(text);
    return HandlerEnd::Finished;
}

// Reads the fields of a template file from the primary video's current frame and
// answers their names and values in one reply.
HandlerEnd quorl_socket::discernOcrTemplate(const Request &request)
{
    const QString path = QDir::toNativeSeparators(request.type2);
    QuorlGlobal_InitTemplOcr();
    QuorlTempl templ = isSafeToOpen(path) ? QuorlGlobal_CreateTemplFromFile(libraryText(path), 0) : nullptr;
    if (!priVideo) {
        if (templ)
            QuorlTempl_Release(templ);
        QuorlGlobal_DeinitTemplOcr();
        return HandlerEnd::ReturnedEarly;
    }
    QuorlImage frame = QuorlVideo_CreateImage(priVideo, 0, priView);
    if (!templ || !frame) {
        if (templ)
            QuorlTempl_Release(templ);
        if (frame)
            QuorlImage_Release(frame);
        emit s_sendPrintInfo(QStringLiteral("DiscernOCRTempl:createImagefail"));
        QuorlGlobal_DeinitTemplOcr();
        return HandlerEnd::Finished;
    }
    emit s_sendPrintInfo(QStringLiteral("DiscernOCRTempl_createTempl"));
    const bool started = QuorlGlobal_DiscernTempl(frame, templ, 0, 0) != 0;
    QuorlGlobal_WaitTemplDiscern();
    if (started) {
        QString reply = QLatin1String(templateResultTag);
        if (QuorlTempl result = QuorlGlobal_GetTemplResult()) {
            reply += Ocr{*this}.templateFields(templ, result);
            QuorlTempl_Release(result);
        }
        emit s_sendPrintInfo(reply);
    } else {
        emit s_sendPrintInfo(QStringLiteral("DiscernOCRTempl:fail"));
    }
    QuorlImage_Release(frame);
    QuorlTempl_Release(templ);
    QuorlGlobal_DeinitTemplOcr();
    return HandlerEnd::Finished;
}

// "name:value;" per field, nothing escaped. The template file sets the count, but
// only indexes the result holds are read.
QString quorl_socket::Ocr::templateFields(QuorlTempl templ, QuorlTempl result) const
{
    const int count = qMin(QuorlTempl_GetFieldCount(templ), QuorlTempl_GetFieldCount(result));
    QString fields;
    for (int i = 0; i < count; ++i) {
        fields += libraryString(QuorlTempl_GetFieldName(result, i)) + QLatin1Char(':')
                  + libraryString(QuorlTempl_GetFieldResult(result, i)) + QLatin1Char(';');
    }
    return fields;
}

// Stops a running recognition, so no callback reaches the engine afterwards.
void quorl_socket::stopOcr()
{
    if (!ocrInited)
        return;
    QuorlGlobal_StopOcrDiscern();
    QuorlGlobal_DeinitOcr();
    ocrInited = false;
}
