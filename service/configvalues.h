#pragma once

#include <QMap>
#include <QMutex>
#include <QString>

// The values read from "confing.ini" at start. The page changes the folders and the
// pending file name on the GUI thread while worker threads and SDK callbacks read
// them, so every access goes through g_configMutex: read with configValue(), assign
// with setConfigValue(), and consume the pending name with takeSaveName().
extern QMutex g_configMutex;

extern QString g_httpUrl;
extern QString g_listenPort;
extern QString g_savePath;
extern QString g_idinfoSavePath;
extern QString g_figerinfoSavePath;
extern QString g_autoUpload;
extern QString g_isAutoStart;
extern QString g_allowedOrigins;
// Host of the terminal web service ("http://host:port"); empty: there is none.
extern QString g_terminalHost;
// Base name of the next saved file; never stored in the ini file.
extern QString g_saveName;

// Full ini key to text; the exchange area between the values and the file (GUI thread only).
extern QMap<QString, QString> g_configMap;

QString configValue(const QString &value);
void setConfigValue(QString &value, const QString &newValue);
// Takes the pending file name and clears it in one step, so one name names one file.
QString takeSaveName();
