/*
 * Makes page text fit for the log: base64 and long texts become a length note, the rest has URL
 * passwords and long numbers masked.
 */
#include "logsafety.h"

#include <QRegularExpression>

namespace {

constexpr int longTextLength = 256;
constexpr int base64MinimumLength = 64;
constexpr int shownDigits = 4;

QString lengthOnly(const char *kind, int length)
{
    return QStringLiteral("[%1, %2 characters]").arg(QLatin1String(kind)).arg(length);
}

bool looksLikeBase64(const QString &text)
{
    static const QRegularExpression dataUrl(QStringLiteral("^data:[^,]*;base64,"));
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/\\r\\n]+={0,2}$"));
    if (dataUrl.match(text).hasMatch())
        return true;
    // Short words fit the base64 alphabet too, hence the minimum length.
    return text.size() >= base64MinimumLength && base64.match(text).hasMatch();
}

QString withoutUrlPasswords(QString text)
{
    // Up to the last "@" of the address: a password may hold "@" or "/" itself.
    static const QRegularExpression password(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://[^/@:\\s]*:)\\S*@"));
    return text.replace(password, QStringLiteral("\\1***@"));
}

QString withMaskedNumbers(const QString &text)
{
    // 12 or more digits, an ID number's final check letter included
    static const QRegularExpression number(QStringLiteral("(?<![0-9])[0-9]{11,}[0-9Xx](?![0-9A-Za-z])"));
    QString masked = text;
    auto matches = number.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const int hidden = match.capturedLength() - shownDigits;
        // As many stars as characters hidden keep the later match positions, taken from the
        // unmasked text, valid: "123456789012" becomes "********9012".
        masked.replace(match.capturedStart(), hidden, QString(hidden, QLatin1Char('*')));
    }
    return masked;
}

} // namespace

QString logSafeText(const QString &text)
{
    // Tested before the length, so that long base64 is still reported as base64.
    if (looksLikeBase64(text))
        return lengthOnly("base64", text.size());
    if (text.size() > longTextLength)
        return lengthOnly("text", text.size());
    return withMaskedNumbers(withoutUrlPasswords(text));
}
