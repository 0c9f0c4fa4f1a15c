/*
 * Passes a page's calls on as signals with their text unchanged, except for settings.
 * set_configValue handles those here: it picks the setting by its tag, stores the value through
 * setConfigValue and answers on sendPrintInfo. Folder settings go through setFolder, which creates
 * a missing folder first.
 */
#include "registerclass.h"

#include "configvalues.h"
#include "platformpaths.h"

#include <QDir>

namespace {
// These tags mark the request and, but for the fingerprint folder, also begin the success reply.
const QString kSavePath = QStringLiteral("set_savePath:");
const QString kSaveName = QStringLiteral("set_saveName:");
const QString kIdinfoSavePath = QStringLiteral("set_idinfoSavePath:");
const QString kFingerinfoSavePath = QStringLiteral("set_fingerinfoSavePath:");
// Pages match this reply tag as it is spelt.
const QString kFingerinfoReply = QStringLiteral("set_figerinfoSavePath:");
const QString kCreatePathFail = QStringLiteral("set_savePath:createPathFail");
}  // namespace

registerClass::registerClass(QObject *parent)
    : QObject(parent)
{
}

bool registerClass::isListenedTo(const QMetaMethod &signal) const
{
    // isSignalConnected is protected in QObject, so forwardReply needs this public way to it.
    return isSignalConnected(signal);
}

void registerClass::html_loaded(QString mode)
{
    emit send_htmlLoaded(mode);
}

void registerClass::devChanged(QString status)
{
    emit send_devChanged(status);
}

void registerClass::photoBtnClicked(QString name)
{
    emit send_photoBtnClicked(name);
}

void registerClass::get_actionType(QString action)
{
    emit send_actionType(action);
}

void registerClass::get_functionTypes(QString type, QString type2, QString type3, QString type4)
{
    emit send_functionTypes(type, type2, type3, type4);
}

// The value starts at the prefix's length, wherever the prefix stands in the text.
void registerClass::set_configValue(QString type)
{
    // The first tag found wins: "set_savePath:/tmp/a" loses its 13 leading characters and leaves
    // "/tmp/a". A text without a known tag gets no reply.
    if (type.contains(kSavePath)) {
        setFolder(g_savePath, type.mid(kSavePath.size()), kSavePath);
    } else if (type.contains(kSaveName)) {
        const QString name = type.mid(kSaveName.size());
        setConfigValue(g_saveName, name);
        emit sendPrintInfo(kSaveName + name);
    } else if (type.contains(kIdinfoSavePath)) {
        setFolder(g_idinfoSavePath, type.mid(kIdinfoSavePath.size()), kIdinfoSavePath);
    } else if (type.contains(kFingerinfoSavePath)) {
        setFolder(g_figerinfoSavePath, type.mid(kFingerinfoSavePath.size()), kFingerinfoReply);
    }
}

void registerClass::setFolder(QString &target, const QString &folder, const QString &successTag)
{
    QString path = folder;
    // Done before the folder is tested, so that D:\a is looked up, stored and reported as D:/a.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty value would silently mean the working directory.
    if (!path.isEmpty() && (QDir(path).exists() || QDir().mkpath(path))) {
        setConfigValue(target, path);
        emit sendPrintInfo(successTag + path);
        return;
    }
    // A failure does not keep the earlier folder: the setting falls back to the default, and the
    // reply is the same for all three folder settings.
    setConfigValue(target, defaultSaveFolder());
    emit sendPrintInfo(kCreatePathFail);
}
