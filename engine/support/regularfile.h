#pragma once

#include <QFileInfo>
#include <QString>

// Opening a FIFO or a device blocks the opening thread until another process acts, so
// wherever a page's path is opened, anything that exists but is no regular file counts
// as a missing file. Paths are read as the libraries read them: either separator.

// The file a page's path names.
QFileInfo pageFile(const QString &pagePath);

// Whether the engine may open a page's path for reading: only a regular file.
bool isRegularFile(const QString &pagePath);

// Whether a page's path may be handed to a library that opens it, for reading or for
// writing in place: a missing file is the library's to report or create, a regular file
// is opened; anything else is kept from it.
bool isSafeToOpen(const QString &pagePath);
