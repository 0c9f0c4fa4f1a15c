#pragma once

#include "quorlDll.h"

#include <QString>

// The image as base64 text of the library's JPEG format: the library's text is
// copied and given back at once.
QString imageBase64(QuorlImage image, int flags);
