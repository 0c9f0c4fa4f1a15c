/*
 * Passes a file's base64 text from the camera library to the sender, releasing what it obtained.
 */
#include "filebase64.h"

#include "base64pieces.h"
#include "librarytext.h"
#include "quorlDll.h"

#include <QStringView>

void sendFileBase64(const QString &nativePath, const std::function<void(const QString &reply)> &send)
{
    QuorlMemory memory = QuorlGlobal_CreateMemoryFromFile(libraryText(nativePath));
    if (!memory)
        return;
    char16_t *text = QuorlMemory_GetBase64(memory);
    if (text) {
        const QStringView view(text);
        // fromRawData does not copy, so the library's text must outlive this call.
        sendBase64Pieces(QString::fromRawData(view.data(), static_cast<int>(view.size())), send);
        QuorlGlobal_DestroyString(text);
    }
    QuorlMemory_Release(memory);
}
