#pragma once

// A real X display with two screens side by side, for tests that need the second screen, a
// tray or real mouse clicks: an Xvfb display and, nested in it, Xephyr with two screens joined
// by Xinerama (Xvfb alone puts both screens at (0, 0)). A Qt program on it runs with the xcb
// platform without XRandR or GL and sees the primary screen at (0, 0), the second one to its right:
//
//     TwoScreenDisplay display(QSize(1280, 800), QSize(800, 1280));
//     QVERIFY(display.start());
//     display.applyTo(service);            // DISPLAY and the Qt platform for the service
//     QProcess::execute("xdotool", ...);   // with display.environment()

#include "childprocess.h"

#include <QProcessEnvironment>
#include <QSize>
#include <QString>

class ServiceProcess;

class TwoScreenDisplay
{
public:
    static const int kDefaultTimeoutMs = 20000;

    explicit TwoScreenDisplay(QSize primary = QSize(1280, 800), QSize second = QSize(1280, 800));
    ~TwoScreenDisplay();
    TwoScreenDisplay(const TwoScreenDisplay &) = delete;
    TwoScreenDisplay &operator=(const TwoScreenDisplay &) = delete;

    // Starts both X servers; true once the two-screen display accepts clients.
    bool start(int timeoutMs = kDefaultTimeoutMs);
    // ":N", the display to run programs on.
    QString name() const;
    // This process's environment with DISPLAY set to the display and Qt told to use it.
    QProcessEnvironment environment() const;
    void applyTo(ServiceProcess &service) const;

private:
    QSize m_primary;
    QSize m_second;
    QString m_outerName;
    QString m_name;
    ChildProcess m_outer;
    ChildProcess m_nested;
};
