// The barcode decoder: it decodes the image it is given, whatever the rig says.
#include "BarcodeDecoder.h"
#include "Handles.h"
#include "quorlDll.h"

#include "quorl/rig/TextTable.h"
#include "quorl/rig/Trace.h"

#include <mutex>
#include <utility>

using namespace quorl;
using namespace quorl::dll;
using rig::trace::Call;
using rig::trace::number;

namespace {

// One state for the whole process, so lastCodes belongs to the latest scan by any thread; the
// mutex guards both other fields.
struct Decoder
{
    std::mutex mutex;
    bool open = false;
    QStringList lastCodes;
};

Decoder &decoder()
{
    // Never deleted, so calls made while static objects are being destroyed at exit still find a
    // valid mutex.
    static Decoder *state = new Decoder;
    return *state;
}

}  // namespace

QUORL_API int QUORL_CALL QuorlGlobal_InitBarcode(void)
{
    Call call("QuorlGlobal_InitBarcode", {});
    const std::lock_guard<std::mutex> lock(decoder().mutex);
    decoder().open = true;
    return call.answer(1);
}

QUORL_API int QUORL_CALL QuorlGlobal_DeinitBarcode(void)
{
    Call call("QuorlGlobal_DeinitBarcode", {});
    const std::lock_guard<std::mutex> lock(decoder().mutex);
    decoder().lastCodes.clear();
    // Answers 1 only if the decoder was open, so a second call in a row answers 0.
    return call.answer(std::exchange(decoder().open, false) ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlGlobal_DiscernBarcode(QuorlImage handle)
{
    Call call("QuorlGlobal_DiscernBarcode", {nameOf(handle)});
    const auto image = lookup<Image>(handle, call);
    {
        const std::lock_guard<std::mutex> lock(decoder().mutex);
        // Cleared ahead of the checks, so after a failed call the count is 0 and not that of the
        // previous image.
        decoder().lastCodes.clear();
        if (!decoder().open) {
            rig::trace::error("barcode decoder not initialised", call.function());
            return call.answer(0);
        }
    }
    if (!image)
        return call.answer(0);
    // Decoding runs without the lock, so a slow scan does not hold up the count and data calls.
    const QStringList codes = decodeBarcodes(image->copy());
    const std::lock_guard<std::mutex> lock(decoder().mutex);
    decoder().lastCodes = codes;
    return call.answer(codes.isEmpty() ? 0 : 1);
}

QUORL_API int QUORL_CALL QuorlGlobal_GetBarcodeCount(void)
{
    Call call("QuorlGlobal_GetBarcodeCount", {});
    const std::lock_guard<std::mutex> lock(decoder().mutex);
    return call.answer(decoder().lastCodes.size());
}

QUORL_API const char16_t *QUORL_CALL QuorlGlobal_GetBarcodeData(int index)
{
    Call call("QuorlGlobal_GetBarcodeData", {number(index)});
    QString code;
    {
        const std::lock_guard<std::mutex> lock(decoder().mutex);
        if (index < 0 || index >= decoder().lastCodes.size()) {
            call.result("null");
            return nullptr;
        }
        // Copied under the lock, because another scan may replace the list. The pointer handed out
        // comes from the text table, not from lastCodes.
        code = decoder().lastCodes.at(index);
    }
    const char16_t *kept = rig::TextTable::instance().keep(code);
    call.result(rig::TextTable::instance().describe(kept) + ' ' + rig::trace::textLength(code.toUtf8()));
    return kept;
}
