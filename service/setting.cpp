/*
 * Moves the configuration between the ini file, the text map g_configMap and the separate g_
 * values the program works with. Reading goes from file to map to g_ values, with defaults filled
 * in at the last step; changeConfigValue goes the opposite way and ends in a write. Reading covers
 * the keys present in the map, so the constructor seeds them before it touches the file.
 */
#include "setting.h"

#include "configvalues.h"
#include "platformpaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutexLocker>
#include <QSettings>
#include <QStringList>

namespace {

const QString kHttpUrl = QStringLiteral("https/httpUrl");
const QString kListenPort = QStringLiteral("https/listenPort");
const QString kSavePath = QStringLiteral("https/savePath");
const QString kIdinfoSavePath = QStringLiteral("https/idinfoSavePath");
const QString kFigerinfoSavePath = QStringLiteral("https/figerinfoSavePath");
const QString kAutoUpload = QStringLiteral("https/autoUpload");
const QString kIsAutoStart = QStringLiteral("https/s_isAutoStart");
const QString kAllowedOrigins = QStringLiteral("https/allowedOrigins");
const QString kTerminalHost = QStringLiteral("https/terminalHost");

const QString kDefaultListenPort = QStringLiteral("12345");

QString iniFilePath()
{
    // Tied to the executable's folder, so the working directory at start doesn't matter; the
    // application object has to exist first.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/confing.ini");
}

// An unquoted value with commas reads back as a list; keep it as the text it was.
QString textValue(const QSettings &settings, const QString &key)
{
    // With the line a,b in the file QSettings returns a list of two, whose toString() would be
    // empty; joining gives "a,b" again.
    const QVariant value = settings.value(key);
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

QString orDefault(const QString &value, const QString &fallback)
{
    return value.isEmpty() ? fallback : value;
}

}  // namespace

setting::setting(QWidget *parent)
    : QWidget(parent)
    , m_defaultFolder(defaultSaveFolder())
{
    // readSettings only visits keys already in the map: a new setting left out here would never be
    // loaded.
    for (const QString &key : {kHttpUrl, kListenPort, kSavePath, kIdinfoSavePath, kFigerinfoSavePath, kAutoUpload,
                               kIsAutoStart, kAllowedOrigins, kTerminalHost})
        g_configMap.insert(key, QString());
    m_iniPath = iniFilePath();
    // On a first start this creates the file with each key present and empty.
    if (!QFile::exists(m_iniPath))
        writeSettings();
    readSettings();
}

setting::~setting()
{
    // Nothing is saved here; changeConfigValue has to run earlier for changed values to reach the
    // file.
    g_configMap.clear();
}

void setting::changeConfigValue()
{
    QMutexLocker locker(&g_configMutex);
    g_configMap[kIsAutoStart] = g_isAutoStart;
    g_configMap[kHttpUrl] = g_httpUrl;
    g_configMap[kSavePath] = g_savePath;
    g_configMap[kListenPort] = g_listenPort;
    g_configMap[kAutoUpload] = g_autoUpload;
    g_configMap[kIdinfoSavePath] = g_idinfoSavePath;
    g_configMap[kFigerinfoSavePath] = g_figerinfoSavePath;
    g_configMap[kAllowedOrigins] = g_allowedOrigins;
    g_configMap[kTerminalHost] = g_terminalHost;
    // Released before the disk write, so threads waiting for the g_ values don't wait for the file
    // as well.
    locker.unlock();
    writeSettings();
}

void setting::readSettings()
{
    {
        const QSettings file(m_iniPath, QSettings::IniFormat);
        // A key absent from the file becomes an empty text, replacing what the map held.
        for (auto it = g_configMap.begin(); it != g_configMap.end(); ++it)
            it.value() = textValue(file, it.key());
    }
    QMutexLocker locker(&g_configMutex);
    g_httpUrl = g_configMap.value(kHttpUrl);
    g_isAutoStart = g_configMap.value(kIsAutoStart);
    // Only the three folders and the port have defaults; the other values may stay empty.
    g_savePath = orDefault(g_configMap.value(kSavePath), m_defaultFolder);
    g_idinfoSavePath = orDefault(g_configMap.value(kIdinfoSavePath), m_defaultFolder);
    g_figerinfoSavePath = orDefault(g_configMap.value(kFigerinfoSavePath), m_defaultFolder);
    g_listenPort = orDefault(g_configMap.value(kListenPort), kDefaultListenPort);
    g_autoUpload = g_configMap.value(kAutoUpload);
    g_allowedOrigins = g_configMap.value(kAllowedOrigins);
    g_terminalHost = g_configMap.value(kTerminalHost);
}

void setting::writeSettings()
{
    m_iniPath = iniFilePath();
    const bool exists = QFile::exists(m_iniPath);
    // The changes reach the disk at the latest when this object goes out of scope.
    QSettings file(m_iniPath, QSettings::IniFormat);
    for (auto it = g_configMap.cbegin(); it != g_configMap.cend(); ++it) {
        // Values already in the file are never cleared by an empty one.
        if (!exists || !it.value().isEmpty())
            file.setValue(it.key(), it.value());
    }
}
