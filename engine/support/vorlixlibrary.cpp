/*
 * Ties a library's loading and unloading to one object's lifetime.
 */
#include "vorlixlibrary.h"

#include "Vorlix.h"

#include <QCoreApplication>

VorlixLibrary::VorlixLibrary()
    : m_library(QCoreApplication::applicationDirPath() + QStringLiteral("/libVorlix.so"))
{
    m_library.load();
}

VorlixLibrary::~VorlixLibrary()
{
    if (!m_library.isLoaded())
        return;
    // Must come before unload(): the function's code is part of the library being unmapped.
    if (const auto freeLibrary = resolve<VLFreeLibraryFunction>("VLFreeLibrary"))
        freeLibrary();
    m_library.unload();
}

bool VorlixLibrary::isLoaded() const
{
    return m_library.isLoaded();
}
