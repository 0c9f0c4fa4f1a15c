#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into exitRequested() on the thread that created
// this object, so that service managers and tests stop the program through the same
// exit path as the tray menu.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void exitRequested();

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};
