/*
 * Builds a photo's base name and its full path, with the local time to the millisecond standing in
 * when the page set no name.
 */
#include "photonaming.h"

#include "configvalues.h"

#include <QDateTime>
#include <QDir>

QString photoTimeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmsszzz"));
}

QString takePhotoBaseName()
{
    const QString name = takeSaveName();
    return name.isEmpty() ? photoTimeStamp() : name;
}

QString photoPath(const QString &baseName)
{
    return QDir::toNativeSeparators(configValue(g_savePath) + QLatin1Char('/') + baseName + QStringLiteral(".jpg"));
}
