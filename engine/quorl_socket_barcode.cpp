#include "enginelog.h"
#include "quorlDll.h"
#include "quorl_socket.h"

namespace {

constexpr int barcodeAttempts = 6;

}  // namespace

HandlerEnd quorl_socket::singleReadBarcode(const Request &)
{
    QuorlGlobal_InitBarcode();
    if (priImage) {
        QuorlImage_Release(priImage);
        priImage = nullptr;
    }
    readBarcodeInfo();
    QuorlGlobal_DeinitBarcode();
    return HandlerEnd::Finished;
}

// Up to six frames of the primary camera, one after the other; the last one stays in priImage.
// A frame that cannot be grabbed ends the search as if no code was found.
void quorl_socket::readBarcodeInfo()
{
    ENGINE_LOG;
    for (int attempt = 0; attempt < barcodeAttempts && priVideo; ++attempt) {
        if (priImage)
            QuorlImage_Release(priImage);
        priImage = QuorlVideo_CreateImage(priVideo, 0, priView);
        if (!priImage)
            break;
        if (QuorlGlobal_DiscernBarcode(priImage)) {
            const int count = QuorlGlobal_GetBarcodeCount();
            QString reply = QStringLiteral("BarcodeInfo:") + QString::number(count) + QLatin1Char('\n');
            for (int index = 0; index < count; ++index) {
                const char16_t *code = QuorlGlobal_GetBarcodeData(index);
                reply += (code ? QString::fromUtf16(code) : QString()) + QLatin1Char('\n');
            }
            emit s_sendPrintInfo(reply);
            ENGINE_LOG << "readBarcodeInfo:done";
            return;
        }
    }
    emit s_sendPrintInfo(QStringLiteral("not find barcode!"));
    ENGINE_LOG << "readBarcodeInfo:done";
}
