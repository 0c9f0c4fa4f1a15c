#pragma once

#include <QString>

// A process measured beside the service runs on the service's event loop: a GUI application
// on the offscreen platform with Qt's own event dispatcher, not GLib's. Call it before the
// application object is made.
void useServiceEventLoop();

// The class of the calling thread's event dispatcher, as the process reports it when it listens.
QString eventLoopName();
