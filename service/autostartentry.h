#pragma once

#include <QString>

// The start-at-login entry of this program, the Linux form of the Run value:
// $XDG_CONFIG_HOME/autostart/<program name>.desktop, running this executable.
void writeAutostartEntry();
void removeAutostartEntry();

// The entry's Exec value that runs exactly this path, whatever characters it
// holds: quoted for the command line, then escaped for the entry's text.
QString desktopExecValue(const QString &path);
