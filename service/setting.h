#pragma once

#include <QWidget>

// Holds "confing.ini" beside the executable: read once at start into the
// configuration values, written back (non-empty values only) at exit.
class setting : public QWidget
{
    Q_OBJECT
public:
    explicit setting(QWidget *parent = nullptr);
    ~setting() override;

public slots:
    void changeConfigValue();
    void readSettings();
    void writeSettings();

private:
    QString m_iniPath;
    QString m_defaultFolder;
};
