// The reader layer's calls.
#include "IcReader.h"
#include "jxr.h"

#include "quorl/rig/IdCardReader.h"
#include "quorl/rig/Rig.h"
#include "quorl/rig/Trace.h"

#include <QString>

#include <cstring>

using namespace quorl;
using namespace quorl::jxr;
using rig::trace::Call;

namespace {

// The text as it fits a caller buffer: at most JXR_TEXT_BUFFER_SIZE - 1 bytes, cut before a
// UTF-8 continuation byte so no character is split.
QByteArray fitting(QByteArray text)
{
    constexpr int limit = JXR_TEXT_BUFFER_SIZE - 1;
    if (text.size() > limit) {
        // text[end] is the first byte to be dropped; while it continues a character, the cut moves
        // back to that character's first byte. If a three-byte character fills bytes 254 to 256,
        // byte 255 is a continuation and byte 254 is not, so 254 bytes remain.
        int end = limit;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
            --end;
        text.truncate(end);
    }
    return text;
}

// Copies a value into the caller's buffer (when given): length + 1, or -1 without a value.
int answerText(Call &call, const std::optional<QByteArray> &value, char *buffer, const std::string &shown)
{
    if (!value) {
        call.result("-1");
        return -1;
    }
    // The answer counts the text after cutting, so it is at most 256 and is the same with or
    // without a buffer. The extra byte copied below is the terminator QByteArray keeps behind its
    // data.
    const QByteArray text = fitting(*value);
    if (buffer)
        std::memcpy(buffer, text.constData(), static_cast<size_t>(text.size()) + 1);
    // The trace gets `shown` in place of the value, so callers pass a length or a masked form, not
    // the text itself.
    call.result(std::to_string(text.size() + 1) + " [" + shown + "]");
    return text.size() + 1;
}

}  // namespace

JXR_API int jxrInitReader(void)
{
    Call call("jxrInitReader", {});
    // Asked before open, so a failure set on the rig leaves the reader's state as it was.
    if (rig::currentRig()->fails(call.function()))
        return call.answer(-1);
    IcReader::instance().open();
    return call.answer(0);
}

JXR_API int jxrDeinitReader(void)
{
    Call call("jxrDeinitReader", {});
    return call.answer(IcReader::instance().close() ? 0 : -1);
}

JXR_API int jxrReaderStart(JxrReaderEventCallback callback, void *user)
{
    Call call("jxrReaderStart", {rig::trace::callback(callback != nullptr), rig::trace::pointer(user)});
    // A null callback has to be refused here, because the watch calls it without a check.
    if (!callback || rig::currentRig()->fails(call.function()))
        return call.answer(-1);
    return call.answer(IcReader::instance().startWatch(callback, user) ? 0 : -1);
}

JXR_API int jxrReaderStop(void)
{
    Call call("jxrReaderStop", {});
    return call.answer(IcReader::instance().stopWatch() ? 0 : -1);
}

JXR_API int jxrReadIcCard(void)
{
    Call call("jxrReadIcCard", {});
    // A failure set on the rig looks like an empty reader: 0 while it is open, -1 when it is
    // closed. The last card is kept.
    if (rig::currentRig()->fails(call.function()))
        return call.answer(IcReader::instance().isOpen() ? 0 : -1);
    return call.answer(IcReader::instance().readNow());
}

JXR_API int jxrGetSocialCardData(int index, char *buffer)
{
    Call call("jxrGetSocialCardData", {rig::trace::number(index), rig::trace::pointer(buffer)});
    // Works on a copy, so the value and its trace belong to the same card even if the watch stores
    // another one meanwhile. The reader's state is not asked: closing forgets the card, and the
    // answer is then -1.
    const CardData card = IcReader::instance().lastCard();
    if (index == JXR_SOCIAL_NAME)
        return answerText(call, card.socialName, buffer, rig::trace::textLength(card.socialName.value_or("")));
    if (index == JXR_SOCIAL_NUMBER) {
        const QString number = QString::fromUtf8(card.socialNumber.value_or(""));
        return answerText(call, card.socialNumber, buffer, rig::trace::masked(number));
    }
    return answerText(call, std::nullopt, buffer, "");
}

JXR_API int jxrReaderGetCpuCreditCardNumber(char *buffer)
{
    Call call("jxrReaderGetCpuCreditCardNumber", {rig::trace::pointer(buffer)});
    const CardData card = IcReader::instance().lastCard();
    const QString number = QString::fromUtf8(card.cpuNumber.value_or(""));
    return answerText(call, card.cpuNumber, buffer, rig::trace::masked(number));
}

JXR_API int jxrStopIdCardDiscern(void)
{
    Call call("jxrStopIdCardDiscern", {});
    // This goes to the ID-card reader's own object; the watch in IcReader is ended by
    // jxrReaderStop.
    return call.answer(rig::IdCardReader::instance().stopDiscern() ? 0 : -1);
}
