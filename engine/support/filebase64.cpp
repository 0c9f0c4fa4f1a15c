#include "filebase64.h"

#include "base64pieces.h"
#include "librarytext.h"
#include "ownedhandles.h"
#include "quorlDll.h"

#include <string>

void sendFileBase64(const QString &nativePath, const std::function<void(const QString &reply)> &send)
{
    // Released on return: the library takes its text back before the block it came from.
    const OwnedMemory memory(QuorlGlobal_CreateMemoryFromFile(libraryText(nativePath)));
    if (!memory)
        return;
    char16_t *text = QuorlMemory_GetBase64(memory.get());
    if (!text)
        return;
    const int length = static_cast<int>(std::char_traits<char16_t>::length(text));
    sendBase64Pieces(QString::fromRawData(reinterpret_cast<const QChar *>(text), length), send);
    QuorlGlobal_DestroyString(text);
}
