#pragma once

#include <QString>

// The text as the camera library takes it: UTF-16, valid while the QString lives.
inline const char16_t *libraryText(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}
