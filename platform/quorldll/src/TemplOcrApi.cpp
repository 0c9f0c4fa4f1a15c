// Template OCR: a template file lists field names; a recognition runs on its own thread for the
// rig's delay and its result holds the rig's fields, whatever the template lists.
#include "Handles.h"
#include "ImageCodec.h"
#include "RecognitionSession.h"
#include "quorlDll.h"

#include "quorl/rig/Rig.h"
#include "quorl/rig/TextTable.h"
#include "quorl/rig/Trace.h"
#include "quorl/rig/Worker.h"

#include <QFile>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace quorl::dll {

// Templates read from a file and recognition results share this type, so the same count, name,
// result and release calls serve both.
struct Templ : HandleTable::Object
{
    QVector<rig::RigTemplateField> fields;  // a template made from a file has names only
};

// Maps the object type to its public handle type and a short name at compile time, as KindOf<Font>
// does for typefaces.
template <>
struct KindOf<Templ>
{
    static constexpr const char *name = "templ";
    using Handle = QuorlTempl;
};

}  // namespace quorl::dll

using namespace quorl;
using namespace quorl::dll;
using rig::trace::Call;
using rig::trace::number;

namespace {

// The longest that wait() blocks on the condition. A rig delay of 12000 ms, waited for right after
// the start, runs past it: the recognition is stopped and leaves no result.
constexpr auto kWaitLimit = std::chrono::seconds(10);

// Adds a running flag and a condition variable to the session's open flag, result and worker. The
// inherited m_mutex guards the flags and the result; start() raises m_running, and the worker
// lowers it when it has finished.
class TemplateRecogniser : public RecognitionSession<QVector<rig::RigTemplateField>>
{
public:
    static TemplateRecogniser &instance()
    {
        static TemplateRecogniser *recogniser = new TemplateRecogniser;  // its thread may run until exit
        return *recogniser;
    }

    // Hides the base version, which is not virtual, so it must be called through this type. The
    // base call comes before the lock because it takes the same non-recursive mutex itself.
    bool close()
    {
        const bool wasOpen = RecognitionSession::close();
        const std::lock_guard<std::mutex> lock(m_mutex);
        // A run stopped during its delay returns without lowering the flag. Left raised, it would
        // make a later wait() sit out the whole limit for nothing.
        m_running = false;
        return wasOpen;
    }

    // false when the template engine is not initialised.
    bool start()
    {
        // A recognition still running is stopped before the state is reset, so a new start
        // replaces it instead of queueing behind it.
        m_run.stop();
        // The script is copied here and captured by value, so a later change of the rig does not
        // reach a recognition already under way.
        const rig::RigTemplateOcr script = rig::currentRig()->templateOcr;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_open)
                return false;
            // Raised before the worker starts. With a delay of 0 the worker could otherwise finish
            // first, and its false would then be overwritten with true.
            m_running = true;
            // The previous result goes at once, so until this run ends the caller gets none rather
            // than an old one.
            m_result.reset();
        }
        // Started after the lock is released, since run() takes the same mutex.
        m_run.start([this, script](const rig::Worker::Token &token) { run(token, script); });
        return true;
    }

    // Waits, bounded, until no recognition runs; false when one had to be stopped.
    bool wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate absorbs spurious wake-ups, and it makes the call return true at once when
        // no recognition was ever started.
        if (m_ended.wait_for(lock, kWaitLimit, [this] { return !m_running; }))
            return true;
        // The worker may be waiting for this mutex in run(), so the lock is not held while it is
        // being stopped.
        lock.unlock();
        m_run.stop();
        lock.lock();
        m_running = false;
        return false;
    }

private:
    void run(const rig::Worker::Token &token, const rig::RigTemplateOcr &script)
    {
        // A stop during the delay ends the run with neither a result nor a notification; the code
        // that stopped it settles m_running.
        if (!token.sleepFor(std::chrono::milliseconds(script.delayMs)))
            return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            // A script without a result still counts as finished: wait() returns true, and the
            // result stays empty.
            if (script.result)
                m_result = script.fields;
            m_running = false;
        }
        // Notified after the lock is released, so a woken waiter can take the mutex straight away.
        m_ended.notify_all();
    }

    std::condition_variable m_ended;
    bool m_running = false;
};

// Field names, one a line; blank lines and lines starting with "#" are skipped. Empty when the file
// cannot be read.
QStringList templateFieldNames(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList names;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Trimming comes before both tests, so an indented "#" also marks a comment. The lines
        // "Name", "", "  # note" and " Born " give "Name" and "Born".
        const QString name = line.trimmed();
        if (!name.isEmpty() && !name.startsWith(QLatin1Char('#')))
            names << name;
    }
    return names;
}

// The field at the index, or null with an error line for an index the template does not hold.
const rig::RigTemplateField *fieldAt(const Templ &templ, int index, const Call &call)
{
    // With 3 fields the indexes 0 to 2 are valid. The pointer leads into the template's own
    // vector, so the caller must hold its shared pointer while using it.
    if (index >= 0 && index < templ.fields.size())
        return &templ.fields[index];
    rig::trace::error("index out of range", std::string(call.function()) + ": index " + number(index) + " of "
                                                + number(templ.fields.size()) + " fields");
    return nullptr;
}

}  // namespace

QUORL_API int QUORL_CALL QuorlGlobal_InitTemplOcr(void)
{
    Call call("QuorlGlobal_InitTemplOcr", {});
    if (rig::currentRig()->fails(call.function()))
        return call.answer(0);
    // Opening only sets a flag, so repeating the call on an open engine answers 1 and changes
    // nothing.
    TemplateRecogniser::instance().open();
    return call.answer(1);
}

QUORL_API int QUORL_CALL QuorlGlobal_DeinitTemplOcr(void)
{
    Call call("QuorlGlobal_DeinitTemplOcr", {});
    // A running recognition is stopped and its result dropped even when the engine was not open
    // and the answer is 0.
    return call.answer(TemplateRecogniser::instance().close() ? 1 : 0);
}

QUORL_API QuorlTempl QUORL_CALL QuorlGlobal_CreateTemplFromFile(const char16_t *path, int option)
{
    Call call("QuorlGlobal_CreateTemplFromFile", {rig::trace::quoted(path), number(option)});
    if (!path || rig::currentRig()->fails(call.function()))
        return answerHandle<QuorlTempl>(call, nullptr);
    const QStringList names = templateFieldNames(localPath(path));
    // An unreadable file and one holding only blanks and comments end the same way, with a null
    // handle.
    if (names.isEmpty())
        return answerHandle<QuorlTempl>(call, nullptr);
    auto templ = std::make_shared<Templ>();
    for (const QString &name : names)
        templ->fields.append(rig::RigTemplateField{name, QString()});
    return answerHandle(call, give(std::move(templ), call.function()));
}

// Image and template only have to be live handles: neither is passed to the recogniser, whose
// fields come from the rig. Success means started, not finished; the result is there after a
// successful wait, if the script gives one.
QUORL_API int QUORL_CALL QuorlGlobal_DiscernTempl(QuorlImage image, QuorlTempl templ, int option1, int option2)
{
    Call call("QuorlGlobal_DiscernTempl", {nameOf(image), nameOf(templ), number(option1), number(option2)});
    // Each lookup has a statement of its own, so a bad image handle does not skip the check of the
    // template.
    const bool imageKnown = lookup<Image>(image, call) != nullptr;
    const bool templKnown = lookup<Templ>(templ, call) != nullptr;
    if (!imageKnown || !templKnown || rig::currentRig()->fails(call.function()))
        return call.answer(0);
    return call.answer(TemplateRecogniser::instance().start() ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlGlobal_WaitTemplDiscern(void)
{
    Call call("QuorlGlobal_WaitTemplDiscern", {});
    return call.answer(TemplateRecogniser::instance().wait() ? 1 : 0);
}

QUORL_API QuorlTempl QUORL_CALL QuorlGlobal_GetTemplResult(void)
{
    Call call("QuorlGlobal_GetTemplResult", {});
    // Does not wait: before the recognition ends, or after a deinit, there is no result and the
    // handle is null.
    const auto fields = TemplateRecogniser::instance().result();
    if (!fields)
        return answerHandle<QuorlTempl>(call, nullptr);
    // Every call makes a new object with its own copy of the fields, so each handle returned has
    // to be released separately, and a later recognition does not alter it.
    auto result = std::make_shared<Templ>();
    result->fields = *fields;
    return answerHandle(call, give(std::move(result), call.function()));
}

QUORL_API int QUORL_CALL QuorlTempl_GetFieldCount(QuorlTempl handle)
{
    Call call("QuorlTempl_GetFieldCount", {nameOf(handle)});
    const auto templ = lookup<Templ>(handle, call);
    return call.answer(templ ? templ->fields.size() : 0);
}

QUORL_API const char16_t *QUORL_CALL QuorlTempl_GetFieldName(QuorlTempl handle, int index)
{
    Call call("QuorlTempl_GetFieldName", {nameOf(handle), number(index)});
    const auto templ = lookup<Templ>(handle, call);
    const rig::RigTemplateField *field = templ ? fieldAt(*templ, index, call) : nullptr;
    if (!field) {
        call.result("null");
        return nullptr;
    }
    call.result(rig::trace::quoted(field->name));
    // The caller gets the text table's pointer rather than one into the template, whose fields may
    // go when its handle is released.
    return rig::TextTable::instance().keep(field->name);
}

QUORL_API const char16_t *QUORL_CALL QuorlTempl_GetFieldResult(QuorlTempl handle, int index)
{
    Call call("QuorlTempl_GetFieldResult", {nameOf(handle), number(index)});
    const auto templ = lookup<Templ>(handle, call);
    const rig::RigTemplateField *field = templ ? fieldAt(*templ, index, call) : nullptr;
    if (!field) {
        call.result("null");
        return nullptr;
    }
    // Field names are traced in full, but recognised values by length only, which keeps what was
    // read from a document out of the trace.
    call.result(rig::trace::textLength(field->value.toUtf8()));
    return rig::TextTable::instance().keep(field->value);
}

QUORL_API int QUORL_CALL QuorlTempl_Release(QuorlTempl handle)
{
    Call call("QuorlTempl_Release", {nameOf(handle)});
    return call.answer(takeBack<Templ>(handle, call) ? 1 : 0);
}
