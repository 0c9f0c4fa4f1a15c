#pragma once

#include "penmapping.h"

#include <QString>

#include <functional>
#include <memory>

// Pen input from the signature pad: loads the pad library, polls it in a thread of its own and
// hands each pen-down point, mapped onto the second screen, to `penDown` (called on that
// thread). Without the library, or with one that lacks a function, there is no pen input.
class PenInput
{
public:
    using PenDown = std::function<void(int x, int y)>;

    // The longest a window's end waits for a pad call to come back.
    static constexpr int stopTimeoutMs = 2000;

    PenInput(const QString &libraryPath, const QSize &screen, PenDown penDown);
    ~PenInput();
    PenInput(const PenInput &) = delete;
    PenInput &operator=(const PenInput &) = delete;

    bool running() const;

    // The pad library in this program's folder.
    static QString programFolderLibrary();

private:
    struct Poller;
    std::shared_ptr<Poller> m_poller;
};
