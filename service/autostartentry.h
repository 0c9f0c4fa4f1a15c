#pragma once

// The start-at-login entry of this program, the Linux form of the Run value:
// $XDG_CONFIG_HOME/autostart/<program name>.desktop, running this executable.
void writeAutostartEntry();
void removeAutostartEntry();
