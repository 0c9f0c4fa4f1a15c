/*
 * Builds the folder paths as text only; nothing here creates a folder or checks that it exists.
 */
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

QString zkidrOnlinePhotoFolder()
{
    const QString moved = qEnvironmentVariable("QUORL_ZKIDRONLINE_DIR");
    // A variable set to nothing counts as unset.
    return moved.isEmpty() ? QStringLiteral("/opt/ZKIDROnline/bin") : moved;
}
