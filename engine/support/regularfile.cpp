/*
 * Judges a page's path by what it names on disk.
 */
#include "regularfile.h"

QFileInfo pageFile(const QString &pagePath)
{
    return QFileInfo(QString(pagePath).replace(QLatin1Char('\\'), QLatin1Char('/')));
}

bool isRegularFile(const QString &pagePath)
{
    return !pagePath.isEmpty() && pageFile(pagePath).isFile();
}

bool isSafeToOpen(const QString &pagePath)
{
    const QFileInfo file = pageFile(pagePath);
    // exists() follows symbolic links, so a dangling link counts as missing.
    return !file.exists() || file.isFile();
}
