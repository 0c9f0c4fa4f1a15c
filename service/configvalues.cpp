/*
 * Holds the settings as globals and copies, assigns or takes them under one mutex.
 */
#include "configvalues.h"

#include <QMutexLocker>

QMutex g_configMutex;

QString g_httpUrl;
QString g_listenPort;
QString g_savePath;
QString g_idinfoSavePath;
QString g_figerinfoSavePath;
QString g_autoUpload;
QString g_isAutoStart;
QString g_allowedOrigins;
QString g_terminalHost;
QString g_saveName;

QMap<QString, QString> g_configMap;

QString configValue(const QString &value)
{
    QMutexLocker locker(&g_configMutex);
    // The returned copy is made before the locker releases the mutex.
    return value;
}

void setConfigValue(QString &value, const QString &newValue)
{
    QMutexLocker locker(&g_configMutex);
    value = newValue;
}

QString takeSaveName()
{
    QMutexLocker locker(&g_configMutex);
    QString name;
    // Leaves g_saveName empty for the next caller.
    name.swap(g_saveName);
    return name;
}
