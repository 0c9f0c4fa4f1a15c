// ID card reading on the rig's ID reader: one-shot reads, the discern, the card's texts and images.
#include "Handles.h"
#include "IdCardImages.h"
#include "quorlDll.h"

#include "quorl/rig/IdCardReader.h"
#include "quorl/rig/Rig.h"
#include "quorl/rig/TextTable.h"
#include "quorl/rig/Trace.h"

using namespace quorl;
using namespace quorl::dll;
using rig::trace::Call;
using rig::trace::number;

namespace {

// The rig's scripted failures are looked up by the exported function's name, which the Call
// carries.
bool failing(const Call &call)
{
    return rig::currentRig()->fails(call.function());
}

}  // namespace

QUORL_API int QUORL_CALL QuorlGlobal_InitIdCard(int port, void *user)
{
    Call call("QuorlGlobal_InitIdCard", {number(port), rig::trace::pointer(user)});
    if (failing(call))
        return call.answer(0);
    // The port and the user pointer go no further than the trace line; there is one reader for the
    // process.
    rig::IdCardReader::instance().open();
    return call.answer(1);
}

QUORL_API int QUORL_CALL QuorlGlobal_DeinitIdCard(void)
{
    Call call("QuorlGlobal_DeinitIdCard", {});
    return call.answer(rig::IdCardReader::instance().close() ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlGlobal_ReadIdCard(void)
{
    Call call("QuorlGlobal_ReadIdCard", {});
    if (failing(call))
        return call.answer(0);
    return call.answer(rig::IdCardReader::instance().readNow() ? 1 : 0);
}

QUORL_API const char16_t *QUORL_CALL QuorlGlobal_GetIdCardData(int index)
{
    Call call("QuorlGlobal_GetIdCardData", {number(index)});
    // The last card is held by this pointer for the whole call. Until the reader has one, both
    // this function and QuorlGlobal_GetIdCardImage answer null.
    const auto card = rig::IdCardReader::instance().lastCard();
    // The index counts from 1 while the list counts from 0: index 8 reads fields.at(7), the entry
    // IdCardImages.cpp calls IdNumber. An index of 0, a negative one or one past the last field
    // answers null.
    if (!card || index < 1 || index > card->fields.size()) {
        call.result("null");
        return nullptr;
    }
    const QString text = card->fields.at(index - 1);
    // The local QString is gone when the function returns, so the pointer handed out comes from
    // the text table.
    const char16_t *kept = rig::TextTable::instance().keep(text);
    // Measured on the UTF-8 bytes, where a common Chinese character takes three, so this is not
    // the number of characters.
    call.result(rig::TextTable::instance().describe(kept) + ' ' + rig::trace::textLength(text.toUtf8()));
    return kept;
}

QUORL_API QuorlImage QUORL_CALL QuorlGlobal_GetIdCardImage(int kind)
{
    Call call("QuorlGlobal_GetIdCardImage", {number(kind)});
    const auto card = rig::IdCardReader::instance().lastCard();
    if (!card || failing(call))
        return answerHandle<QuorlImage>(call, nullptr);
    // Kinds outside 1 to 7 give a null image, which becomes a null handle.
    QImage pixels = renderIdCardImage(*card, kind);
    if (pixels.isNull())
        return answerHandle<QuorlImage>(call, nullptr);
    // Camera -1 marks an image that no camera took. The source text is what the trace of
    // QuorlGlobal_DiscernFaceDetect shows for it, for example "ID photo kind 1".
    return answerHandle(call,
                        give(std::make_shared<Image>(std::move(pixels), -1, "ID photo kind " + std::to_string(kind)),
                             "QuorlGlobal_GetIdCardImage"));
}

QUORL_API int QUORL_CALL QuorlGlobal_DiscernIdCard(QuorlEventCallback callback, void *user)
{
    Call call("QuorlGlobal_DiscernIdCard",
              {rig::trace::callback(callback != nullptr) + ", " + rig::trace::pointer(user)});
    // Without a callback a discern could report nothing, so it is refused before the reader is
    // asked.
    if (!callback || failing(call))
        return call.answer(0);
    return call.answer(rig::IdCardReader::instance().startDiscern(callback, user) ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlGlobal_StopIdCardDiscern(void)
{
    Call call("QuorlGlobal_StopIdCardDiscern", {});
    return call.answer(rig::IdCardReader::instance().stopDiscern() ? 1 : 0);
}
