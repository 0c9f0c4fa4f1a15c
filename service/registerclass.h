#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QString>

// The object published to pages as "dialog". Each page method re-emits its
// arguments on a send_* signal for the engine; the engine's replies come back on
// the reply signals. Pages see every signal below, the never-emitted ones too, so
// their order and names stay as they are.
class registerClass : public QObject
{
    Q_OBJECT
public:
    explicit registerClass(QObject *parent = nullptr);

    // True while the page's channel listens to the signal (a page connected to it).
    bool isListenedTo(const QMetaMethod &signal) const;

signals:
    void sendPrintInfo(QString info);
    void send_priImgData(QString data);
    void send_subImgData(QString data);
    void send_IRImgData(QString data);
    void send_priPhotoData(QString data);
    void send_subPhotoData(QString data);
    void send_imaData3(QString data);
    void send_close();
    void send_devName(QString);
    void send_resolutionList(QString);
    void send_modelList(QString);
    void send_htmlLoaded(QString);
    void send_devChanged(QString);
    void send_devChanged2(QString name, QString status);
    void send_resolutionChanged(QString);
    void send_photoBtnClicked(QString name);
    void send_actionType(QString);
    void send_functionTypes(QString, QString, QString, QString);

public slots:
    void html_loaded(QString mode);
    void devChanged(QString status);
    void photoBtnClicked(QString name);
    void get_actionType(QString action);
    void get_functionTypes(QString type, QString type2 = QString(), QString type3 = QString(),
                           QString type4 = QString());
    void set_configValue(QString type);

private:
    void setFolder(QString &target, const QString &folder, const QString &successTag);
};
