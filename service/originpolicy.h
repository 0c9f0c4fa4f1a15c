#pragma once

#include <QString>

class QWebSocketServer;

// Any web site can make a browser open a WebSocket to the loopback address, so a
// connection is accepted only without an Origin header (local programs), from a
// page on this machine (localhost, 127.0.0.1, [::1]), or from an origin listed in
// "https/allowedOrigins" (comma-separated exact origins; "*" allows all, "null"
// allows pages opened from files).
bool isOriginAllowed(const QString &origin, const QString &allowedOrigins);

// Checks every handshake of the server against g_allowedOrigins; refusals are logged.
void guardOrigins(QWebSocketServer *server);
