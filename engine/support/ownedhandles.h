#pragma once

#include "quorlDll.h"

#include <memory>

// Camera-library handles a request makes for its own use, released on every way
// out of it. Slots the engine keeps between requests (priImage, subImage) stay
// plain handles.
template <typename Object, int (*release)(Object *)>
struct LibraryRelease
{
    void operator()(Object *handle) const { release(handle); }
};

using OwnedImage = std::unique_ptr<QuorlImageObject, LibraryRelease<QuorlImageObject, QuorlImage_Release>>;
using OwnedRect = std::unique_ptr<QuorlRectObject, LibraryRelease<QuorlRectObject, QuorlRect_Release>>;
using OwnedFont = std::unique_ptr<QuorlFontObject, LibraryRelease<QuorlFontObject, QuorlFont_Release>>;
using OwnedMemory = std::unique_ptr<QuorlMemoryObject, LibraryRelease<QuorlMemoryObject, QuorlMemory_Release>>;
