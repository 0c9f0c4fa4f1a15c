// Full-page OCR: the rig scripts the text and the callbacks of each recognition, which come from
// the recogniser's own thread; the saved page is a real PDF holding the text.
#include "Handles.h"
#include "ImageCodec.h"
#include "RecognitionSession.h"
#include "quorlDll.h"

#include "quorl/rig/Rig.h"
#include "quorl/rig/TextTable.h"
#include "quorl/rig/Trace.h"
#include "quorl/rig/Worker.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <mutex>
#include <optional>
#include <string>

using namespace quorl;
using namespace quorl::dll;
using rig::trace::Call;
using rig::trace::number;

namespace {

// Plays the rig's scripted recognition on a worker thread. The result is stored under the
// session's mutex, from where the API calls fetch it.
class Recogniser : public RecognitionSession<QString>
{
public:
    static Recogniser &instance()
    {
        static Recogniser *recogniser = new Recogniser;  // its thread may run until exit
        return *recogniser;
    }

    void stop() { m_run.stop(); }

    // false when OCR is not initialised.
    bool start(QuorlOcrCallback callback, void *user)
    {
        if (!isOpen())
            return false;
        // The script is copied before the thread starts, so a rig change during a recognition
        // affects the next one, not this one.
        const rig::RigOcr script = rig::currentRig()->ocr;
        m_run.start(
            [this, script, callback, user](const rig::Worker::Token &token) { run(token, script, callback, user); });
        return true;
    }

private:
    void run(const rig::Worker::Token &token, const rig::RigOcr &script, QuorlOcrCallback callback, void *user)
    {
        for (const rig::RigOcrCallback &step : script.callbacks) {
            // The interval also precedes the first callback: three steps at 100 ms arrive at about
            // 100, 200 and 300 ms. A stop during a wait drops the remaining steps.
            if (!token.sleepFor(std::chrono::milliseconds(script.intervalMs)))
                return;
            // The step with flag 1 and value 0 publishes the text, before its own callback, so
            // that callback can already fetch it. The lock ends with this block, as fetching may
            // take it too. A script without such a step stores no text.
            if (step.flag == 1 && step.value == 0) {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_result = script.text;
            }
            rig::trace::write("callback ocr(" + number(step.flag) + ", " + number(step.value) + ", "
                              + rig::trace::pointer(user) + ")");
            callback(step.flag, step.value, user);
        }
    }
};

// One A4 page with the text in lines, so that a PDF reader extracts it again.
bool writePdf(const QString &path, const QString &text)
{
    QPdfWriter writer(path);
    // Page size and resolution must be set before the painter begins and before width() and
    // height() are read below. A4 is 210 mm wide, about 2480 dots at 300 dpi before margins.
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    QFont font(QStringLiteral("DejaVu Sans"), 12);
    // Letter spacing keeps ligatures out, so the text reads back as it was recognised.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
    painter.setFont(font);
    const QRect page(0, 0, writer.width(), writer.height());
    painter.drawText(page, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    // Ending the painter completes the PDF, so its outcome decides the return value.
    return painter.end();
}

}  // namespace

QUORL_API int QUORL_CALL QuorlGlobal_InitOcr(void)
{
    Call call("QuorlGlobal_InitOcr", {});
    // A scripted failure returns before open(), leaving the session as it was.
    if (rig::currentRig()->fails(call.function()))
        return call.answer(0);
    Recogniser::instance().open();
    return call.answer(1);
}

QUORL_API int QUORL_CALL QuorlGlobal_DeinitOcr(void)
{
    Call call("QuorlGlobal_DeinitOcr", {});
    return call.answer(Recogniser::instance().close() ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlGlobal_StopOcrDiscern(void)
{
    Call call("QuorlGlobal_StopOcrDiscern", {});
    Recogniser::instance().stop();
    // The answer tells whether OCR is initialised, not whether a recognition was running.
    return call.answer(Recogniser::instance().isOpen() ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlGlobal_DiscernOcr(int mode, QuorlImage image, QuorlOcrCallback callback, void *user)
{
    Call call("QuorlGlobal_DiscernOcr",
              {number(mode), nameOf(image), rig::trace::callback(callback != nullptr), rig::trace::pointer(user)});
    // The image is looked up just to validate its handle; its pixels are not read, and mode is
    // merely traced. The callback must be checked here because the worker calls it unchecked.
    if (!lookup<Image>(image, call) || !callback || rig::currentRig()->fails(call.function()))
        return call.answer(0);
    return call.answer(Recogniser::instance().start(callback, user) ? 1 : 0);
}

QUORL_API char16_t *QUORL_CALL QuorlGlobal_GetOcrPlainText(int option)
{
    Call call("QuorlGlobal_GetOcrPlainText", {number(option)});
    const std::optional<QString> text = Recogniser::instance().result();
    // Without a stored result the caller gets a null pointer, which differs from a recognised but
    // empty text.
    if (!text) {
        call.result("null");
        return nullptr;
    }
    char16_t *given = rig::TextTable::instance().give(*text, call.function());
    // The trace records the text's length instead of the text itself.
    call.result(rig::TextTable::instance().describe(given) + ' ' + rig::trace::textLength(text->toUtf8()));
    return given;
}

QUORL_API int QUORL_CALL QuorlGlobal_SaveOcr(const char16_t *path, int option)
{
    Call call("QuorlGlobal_SaveOcr", {rig::trace::quoted(path), number(option)});
    // This is a copy, so a recognition finishing meanwhile cannot change the page being written.
    // Having no result yet counts as a failure, and no file is created.
    const std::optional<QString> text = Recogniser::instance().result();
    if (!path || !text || rig::currentRig()->fails(call.function()))
        return call.answer(0);
    return call.answer(writePdf(localPath(path), *text) ? 1 : 0);
}
