#include "urlsecrets.h"

#include <QRegularExpression>

// The whole userinfo: a password may hold "/" or "@", so it runs to the last "@"
// before the query.
QString withoutUrlSecrets(QString text)
{
    static const QRegularExpression userInfo(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^\\s?#]*@"));
    static const QRegularExpression passwordValue(QStringLiteral("([?&;](?:password|passwd|pass|pwd)=)[^&#\\s]*"),
                                                  QRegularExpression::CaseInsensitiveOption);
    text.replace(userInfo, QStringLiteral("\\1***@"));
    return text.replace(passwordValue, QStringLiteral("\\1***"));
}
