// Face comparison, scored by the rig, and images made from base64 text.
#include "Handles.h"
#include "Library.h"
#include "quorlDll.h"

#include "quorl/rig/Rig.h"

#include <QByteArray>
#include <QImage>

using namespace quorl;
using namespace quorl::dll;
using rig::trace::Call;
using rig::trace::number;

namespace {

// "image#5 (camera 1)", "image#6 (ID photo kind 1)", "image#7 (file \"/p/zp.bmp\")": which picture
// a comparison was given, while the image lives.
std::string describeImage(QuorlImage handle)
{
    std::string text = nameOf(handle);
    // This text is built as an argument of the Call, before the Call exists, so it peeks into the
    // table itself: lookup() would need the Call.
    const auto image = std::static_pointer_cast<Image>(
        HandleTable::instance().peek(reinterpret_cast<uintptr_t>(handle), KindOf<Image>::name));
    if (!image)
        return text;
    // Camera numbers start at 0. An image from elsewhere carries -1 and is told by its source
    // instead, if it has one.
    if (image->camera >= 0)
        return text + " (camera " + std::to_string(image->camera) + ")";
    if (!image->source.empty())
        return text + " (" + image->source + ")";
    return text;
}

}  // namespace

QUORL_API int QUORL_CALL QuorlGlobal_DiscernFaceDetect(QuorlImage reference, QuorlImage probe)
{
    Call call("QuorlGlobal_DiscernFaceDetect", {describeImage(reference), describeImage(probe)});
    const auto first = lookup<Image>(reference, call);
    const auto second = lookup<Image>(probe, call);
    // Failures answer -1 here, unlike the calls that answer 0. Both handles have been looked up by
    // now, so a bad probe is noticed even when the reference is bad too.
    if (!first || !second)
        return call.answer(-1);
    if (!faceDetectReady()) {
        rig::trace::error("face detection not initialised", call.function());
        return call.answer(-1);
    }
    // The score is the rig's, whatever the two images show.
    return call.answer(rig::currentRig()->faceComparison.score);
}

QUORL_API QuorlImage QUORL_CALL QuorlGlobal_CreateImageFromBase64(const char16_t *base64, int flags)
{
    const QString text = base64 ? QString::fromUtf16(base64) : QString();
    Call call("QuorlGlobal_CreateImageFromBase64", {rig::trace::base64Length(text.size()), number(flags)});
    // Strict decoding: one character outside the base64 alphabet, such as the colon of a "data:"
    // prefix, refuses the whole text instead of being skipped.
    const QByteArray::FromBase64Result bytes =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Empty text decodes without an error, so it needs its own test; a null pointer was turned
    // into empty text above.
    if (text.isEmpty() || !bytes || rig::currentRig()->fails(call.function()))
        return answerHandle<QuorlImage>(call, nullptr);
    QImage image = QImage::fromData(*bytes);
    if (image.isNull())
        return answerHandle<QuorlImage>(call, nullptr);
    // One 32-bit layout without alpha, whatever the decoded picture used.
    image = image.convertToFormat(QImage::Format_RGB32);
    return answerHandle(call, give(std::make_shared<Image>(std::move(image), -1, "base64"), call.function()));
}
