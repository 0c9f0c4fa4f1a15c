#include "filebase64.h"

#include "base64pieces.h"
#include "librarytext.h"
#include "quorlDll.h"

#include <string>

void sendFileBase64(const QString &nativePath, const std::function<void(const QString &reply)> &send)
{
    QuorlMemory memory = QuorlGlobal_CreateMemoryFromFile(libraryText(nativePath));
    if (!memory)
        return;
    char16_t *text = QuorlMemory_GetBase64(memory);
    if (text) {
        const int length = static_cast<int>(std::char_traits<char16_t>::length(text));
        sendBase64Pieces(QString::fromRawData(reinterpret_cast<const QChar *>(text), length), send);
        QuorlGlobal_DestroyString(text);
    }
    QuorlMemory_Release(memory);
}
