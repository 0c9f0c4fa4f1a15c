#pragma once

#include <QLibrary>
#include <QString>

// The face and OCR library, loaded by absolute path from the program's folder for
// one request; on destruction the library's own clean-up runs (when this build has
// it) and the library is unloaded. Any function may be missing from a build.
class VorlixLibrary
{
public:
    VorlixLibrary();
    ~VorlixLibrary();
    VorlixLibrary(const VorlixLibrary &) = delete;
    VorlixLibrary &operator=(const VorlixLibrary &) = delete;

    bool isLoaded() const;
    // The function by name, or null when this build lacks it.
    template <typename Function>
    Function resolve(const char *name)
    {
        return reinterpret_cast<Function>(m_library.resolve(name));
    }

private:
    QLibrary m_library;
};
