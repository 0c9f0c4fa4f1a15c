/*
 * Picks the base name of a file about to be saved and builds a photo's full path. Only an empty
 * pending name lets the fallback stand in; a faulty one yields no name at all.
 */
#include "photonaming.h"

#include "configvalues.h"
#include "enginelog.h"
#include "logsafety.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>

QString photoTimeStamp()
{
    // Without an AM/PM mark, "hh" counts from 00 to 23, so names sort by time.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmsszzz"));
}

QString fileNameFault(const QString &name)
{
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("it holds a path separator");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("it names a folder");
    if (std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return QStringLiteral("it holds a control character");
    return {};
}

std::optional<QString> takeFileBaseName(const QString &fallback)
{
    // Taken before it is checked, so a refused name is used up too and cannot spoil the next save.
    const QString name = takeSaveName();
    if (name.isEmpty())
        return fallback;
    const QString fault = fileNameFault(name);
    if (fault.isEmpty())
        return name;
    ENGINE_LOG << "the pending name" << logSafeText(name) << "names no file:" << fault;
    return std::nullopt;
}

std::optional<QString> takePhotoBaseName()
{
    return takeFileBaseName(photoTimeStamp());
}

QString photoPath(const QString &baseName)
{
    return QDir::toNativeSeparators(configValue(g_savePath) + QLatin1Char('/') + baseName + QStringLiteral(".jpg"));
}
