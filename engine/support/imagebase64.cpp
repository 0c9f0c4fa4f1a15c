/*
 * Turns a library image into a QString that outlives the library's text, or a null QString when
 * there is none.
 */
#include "imagebase64.h"

QString imageBase64(QuorlImage image, int flags)
{
    char16_t *text = QuorlImage_GetBase64(image, QUORL_IMAGE_FORMAT_JPEG, flags);
    if (!text)
        return QString();
    const QString copy = QString::fromUtf16(text);
    QuorlGlobal_DestroyString(text);
    return copy;
}
