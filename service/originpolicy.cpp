/*
 * Decides during each WebSocket handshake whether a page's origin may connect. guardOrigins hooks
 * the server's authentication signal, and its handler passes the origin and the configured list to
 * isOriginAllowed. The list is asked for again at each handshake. A refused origin goes through
 * escapedForLog before it reaches the log.
 */
#include "originpolicy.h"

#include "configvalues.h"

#include <QDebug>
#include <QStringList>
#include <QUrl>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

namespace {

// The Origin header is the client's own text: control bytes, and anything beyond
// printable ASCII, are written as escapes so a line in the log stays one line.
QString escapedForLog(const QString &text)
{
    QString escaped;
    for (const QChar c : text) {
        const ushort code = c.unicode();
        // The backslash is doubled so that escapes stay unambiguous: a newline is logged as \x0a,
        // the four typed characters \x0a as \\x0a.
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (code >= 0x20 && code < 0x7f)
            escaped += c;
        else if (code <= 0xff)
            escaped += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
        else
            escaped += QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
    }
    return escaped;
}

}  // namespace

bool isOriginAllowed(const QString &origin, const QString &allowedOrigins)
{
    if (origin.isEmpty())
        return true;
    const QUrl url(origin, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty()) {
        const QString host = url.host();
        if (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1"))
            return true;
    }
    const QStringList allowed = allowedOrigins.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &entry : allowed) {
        const QString trimmed = entry.trimmed();
        // Only the list entry is trimmed, and the match is exact, port included.
        if (trimmed == QLatin1String("*") || trimmed == origin)
            return true;
    }
    return false;
}

void guardOrigins(QWebSocketServer *server)
{
    QObject::connect(server, &QWebSocketServer::originAuthenticationRequired,
                     [](QWebSocketCorsAuthenticator *authenticator) {
                         const QString origin = authenticator->origin();
                         // The authenticator starts out as allowed, so returning leaves the
                         // connection accepted.
                         if (isOriginAllowed(origin, configValue(g_allowedOrigins)))
                             return;
                         authenticator->setAllowed(false);
                         qDebug().noquote() << "Refused a page connection from origin" << escapedForLog(origin);
                     });
}
