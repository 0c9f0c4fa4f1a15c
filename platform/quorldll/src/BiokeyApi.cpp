// The fingerprint reader: a capture takes the next finger the rig lays on the reader and calls
// back from the reader's own thread; the last finger's image, feature and template stay readable.
#include "Handles.h"
#include "quorlDll.h"

#include "quorl/rig/Rig.h"
#include "quorl/rig/Trace.h"
#include "quorl/rig/Worker.h"

#include <QCryptographicHash>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <mutex>
#include <optional>
#include <utility>

using namespace quorl;
using namespace quorl::dll;
using rig::trace::Call;

namespace {

constexpr int kEventFeature = 8;
constexpr int kEventTemplate = 4;
constexpr QSize kFingerImageSize(256, 360);
// The pause between two looks at the rig, and so roughly the longest time a newly laid finger
// waits to be noticed.
constexpr std::chrono::milliseconds kPollInterval(20);

// A grey picture of ridges, different for each finger.
QImage fingerImage(const QByteArray &finger)
{
    const QByteArray digest = QCryptographicHash::hash(finger, QCryptographicHash::Sha1);
    QImage image(kFingerImageSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 60), 3));
    // The digest bytes place the centre at x 96 to 159 and y 140 to 219. Without the quint8 cast a
    // byte above 127 could count as negative where char is signed and move the centre out of that
    // range.
    const QPointF core(96 + quint8(digest[0]) % 64, 140 + quint8(digest[1]) % 80);
    for (int ring = 1; ring < 24; ++ring)
        painter.drawEllipse(core, ring * 9.0, ring * 11.0);
    painter.end();
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// Feature and template data of a finger: bytes that stand for it, never the picture.
QByteArray fingerData(const QByteArray &finger, const char *kind)
{
    // repeated() applies to the hash alone, so the kind stands once in front: 3 letters plus 16
    // times 32 bytes make 515 bytes for the kinds used here.
    return QByteArray(kind) + QCryptographicHash::hash(finger, QCryptographicHash::Sha256).repeated(16);
}

// Holds the reader's state for the whole process. API calls and the two capture threads meet here,
// and m_mutex guards what they share; threads are stopped and callbacks run without it.
class FingerprintReader
{
public:
    static FingerprintReader &instance()
    {
        static FingerprintReader *reader = new FingerprintReader;  // outlives callers at exit
        return *reader;
    }

    int open()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        return 1;
    }

    // Ends both captures before it takes the lock, because stopCapture() locks the same
    // non-recursive mutex. The data of the last finger is kept. Returns whether the reader was
    // open.
    bool close()
    {
        stopCapture(kEventFeature);
        stopCapture(kEventTemplate);
        const std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_open, false);
    }

    // The two captures are independent, as on the device; a finger goes to one of them.
    bool startCapture(int event, QuorlEventCallback callback, void *user)
    {
        Capture &capture = captureOf(event);
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_open)
                return false;
            // A capture that is still waiting counts as success and keeps the callback and user
            // pointer it was started with; the new ones are not used.
            if (capture.running && capture.worker.running())
                return true;
            // Set before the thread starts, since takeFinger() refuses a finger while the flag is
            // false.
            capture.running = true;
        }
        // Polls until a finger is taken or the token ends the sleep, then calls back once and
        // finishes. takeFinger() has released the mutex by then, so the callback can read the
        // image and data through the API.
        capture.worker.start([this, event, callback, user](const rig::Worker::Token &token) {
            while (token.sleepFor(kPollInterval)) {
                if (takeFinger(event)) {
                    rig::trace::write("callback biokey(" + rig::trace::number(event) + ", ptr)");
                    callback(event, user);
                    return;
                }
            }
        });
        return true;
    }

    // false when no capture of that kind ran. Waits for a callback still running.
    bool stopCapture(int event)
    {
        Capture &capture = captureOf(event);
        bool wasRunning = false;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            // Clearing the flag first keeps the thread from taking another finger. It is already
            // false once a finger has been taken, so a stop after that returns false.
            wasRunning = std::exchange(capture.running, false);
        }
        // Must run without the mutex: the thread may be waiting for it in takeFinger(), and
        // waiting here for that thread would then deadlock.
        capture.worker.stop();
        return wasRunning;
    }

    // Empty before the first finger and when the rig gave the last finger without an image. The
    // picture is drawn anew from the finger's bytes at each call.
    std::optional<QImage> lastImage() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_lastFinger.isEmpty() || !m_lastHadImage)
            return std::nullopt;
        return fingerImage(m_lastFinger);
    }

    QByteArray featureData() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_feature;
    }

    QByteArray templateData() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_template;
    }

private:
    // Takes a finger laid on the reader since the last one was taken.
    bool takeFinger(int event)
    {
        // One snapshot serves the whole method, so the finger and its image flag belong to the
        // same rig state.
        const std::shared_ptr<const rig::RigState> state = rig::currentRig();
        const std::lock_guard<std::mutex> lock(m_mutex);
        Capture &capture = captureOf(event);
        // m_taken is shared by both captures and compared by value: a finger that the feature
        // capture took is not taken again by the template capture, which goes on waiting for a
        // different one.
        if (!capture.running || state->fingerprint.finger.isEmpty() || state->fingerprint.finger == m_taken)
            return false;
        // The image always follows the newest finger, but only the data of this event's kind is
        // replaced; the other kind may still stem from an earlier finger.
        m_taken = state->fingerprint.finger;
        m_lastFinger = m_taken;
        m_lastHadImage = state->fingerprint.image;
        (event == kEventFeature ? m_feature : m_template) = fingerData(m_taken, event == kEventFeature ? "FEA" : "TEM");
        // Makes the capture one-shot; the next finger needs a new startCapture().
        capture.running = false;
        return true;
    }

    struct Capture
    {
        // True while the capture waits for a finger; guarded by m_mutex.
        bool running = false;
        rig::Worker worker;
    };

    // Any event other than kEventFeature selects the template capture; callers pass one of the two
    // constants.
    Capture &captureOf(int event) { return event == kEventFeature ? m_featureCapture : m_templateCapture; }

    mutable std::mutex m_mutex;
    bool m_open = false;
    QByteArray m_taken;
    QByteArray m_lastFinger;
    bool m_lastHadImage = false;
    QByteArray m_feature;
    QByteArray m_template;
    Capture m_featureCapture;
    Capture m_templateCapture;
};

FingerprintReader &reader()
{
    return FingerprintReader::instance();
}

std::string registration(bool callback, const void *user)
{
    return rig::trace::callback(callback) + ", " + rig::trace::pointer(user);
}

bool failing(const Call &call)
{
    return rig::currentRig()->fails(call.function());
}

// Answers a null handle while no finger has been taken for this kind of data; otherwise each call
// wraps the bytes in a new Memory object.
QuorlMemory answerData(Call &call, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return answerHandle<QuorlMemory>(call, nullptr);
    return answerHandle(call, give(std::make_shared<Memory>(bytes), call.function()));
}

}  // namespace

QUORL_API int QUORL_CALL QuorlGlobal_InitBiokey(QuorlEventCallback callback, void *user)
{
    Call call("QuorlGlobal_InitBiokey", {registration(callback != nullptr, user)});
    // When the rig makes this call fail, open() is not reached and the reader's state stays as it
    // was.
    return call.answer(failing(call) ? 0 : reader().open());
}

QUORL_API int QUORL_CALL QuorlGlobal_DeinitBiokey(void)
{
    Call call("QuorlGlobal_DeinitBiokey", {});
    return call.answer(reader().close() ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlGlobal_GetBiokeyFeature(QuorlEventCallback callback, void *user)
{
    Call call("QuorlGlobal_GetBiokeyFeature", {registration(callback != nullptr, user)});
    // The capture thread calls the pointer without a check, so null has to be refused here.
    if (!callback || failing(call))
        return call.answer(0);
    return call.answer(reader().startCapture(kEventFeature, callback, user) ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlGlobal_StopGetBiokeyFeature(void)
{
    Call call("QuorlGlobal_StopGetBiokeyFeature", {});
    return call.answer(reader().stopCapture(kEventFeature) ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlGlobal_GetBiokeyTemplate(QuorlEventCallback callback, void *user)
{
    Call call("QuorlGlobal_GetBiokeyTemplate", {registration(callback != nullptr, user)});
    if (!callback || failing(call))
        return call.answer(0);
    return call.answer(reader().startCapture(kEventTemplate, callback, user) ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlGlobal_StopGetBiokeyTemplate(void)
{
    Call call("QuorlGlobal_StopGetBiokeyTemplate", {});
    return call.answer(reader().stopCapture(kEventTemplate) ? 1 : 0);
}

QUORL_API QuorlImage QUORL_CALL QuorlGlobal_GetBiokeyImage(void)
{
    Call call("QuorlGlobal_GetBiokeyImage", {});
    const std::optional<QImage> image = reader().lastImage();
    if (!image)
        return answerHandle<QuorlImage>(call, nullptr);
    return answerHandle(call, give(std::make_shared<Image>(*image, -1), call.function()));
}

QUORL_API QuorlMemory QUORL_CALL QuorlGlobal_GetBiokeyFeatureData(void)
{
    Call call("QuorlGlobal_GetBiokeyFeatureData", {});
    return answerData(call, reader().featureData());
}

QUORL_API QuorlMemory QUORL_CALL QuorlGlobal_GetBiokeyTemplateData(void)
{
    Call call("QuorlGlobal_GetBiokeyTemplateData", {});
    return answerData(call, reader().templateData());
}

QUORL_API int QUORL_CALL QuorlGlobal_BiokeyVerify(QuorlMemory templ, QuorlMemory feature)
{
    Call call("QuorlGlobal_BiokeyVerify", {nameOf(templ), nameOf(feature)});
    // Both handles must lead to Memory objects. Their bytes are not compared: the score comes from
    // the rig.
    if (!lookup<Memory>(templ, call) || !lookup<Memory>(feature, call))
        return call.answer(0);
    return call.answer(rig::currentRig()->fingerprint.score);
}
