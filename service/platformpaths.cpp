#include "platformpaths.h"

#include <QDir>

QString defaultSaveFolder()
{
    return QDir::homePath() + QStringLiteral("/scanPhoto");
}

QString defaultPdfFolder()
{
    return defaultSaveFolder() + QStringLiteral("/pdf");
}
