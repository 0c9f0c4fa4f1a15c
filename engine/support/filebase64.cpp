#include "filebase64.h"

#include "base64pieces.h"
#include "librarytext.h"
#include "ownedhandles.h"
#include "quorlDll.h"

#include <QStringView>

void sendFileBase64(const QString &nativePath, const std::function<void(const QString &reply)> &send)
{
    // Released on return: the library takes its text back before the block it came from.
    const OwnedMemory memory(QuorlGlobal_CreateMemoryFromFile(libraryText(nativePath)));
    if (!memory)
        return;
    char16_t *text = QuorlMemory_GetBase64(memory.get());
    if (!text)
        return;
    const QStringView view(text);
    sendBase64Pieces(QString::fromRawData(view.data(), static_cast<int>(view.size())), send);
    QuorlGlobal_DestroyString(text);
}
