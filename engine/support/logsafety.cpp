#include "logsafety.h"

#include "urlsecrets.h"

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
    return text.size() >= base64MinimumLength && base64.match(text).hasMatch();
}

// Replaces every match of the pattern by what the function makes of it.
template <typename Replacement>
QString replaced(const QString &text, const QRegularExpression &pattern, Replacement replacement)
{
    QString result;
    int copiedUpTo = 0;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += text.midRef(copiedUpTo, match.capturedStart() - copiedUpTo);
        result += replacement(match);
        copiedUpTo = match.capturedEnd();
    }
    result += text.midRef(copiedUpTo);
    return result;
}

// Data URLs of any length, and long runs of either base64 alphabet that mix upper
// case, lower case and digits as encoded data does (a word or a path seldom does).
QString withoutBase64(const QString &text)
{
    static const QRegularExpression run(
        QStringLiteral("data:[^,\\s]*;base64,[A-Za-z0-9+/_-]*={0,2}|[A-Za-z0-9+/]{%1,}={0,2}|[A-Za-z0-9_-]{%1,}={0,2}")
            .arg(base64MinimumLength));
    static const QRegularExpression upper(QStringLiteral("[A-Z]"));
    static const QRegularExpression lower(QStringLiteral("[a-z]"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    return replaced(text, run, [](const QRegularExpressionMatch &match) {
        const QString found = match.captured();
        const bool encoded = found.startsWith(QLatin1String("data:"))
                             || (found.contains(upper) && found.contains(lower) && found.contains(digit));
        return encoded ? lengthOnly("base64", found.size()) : found;
    });
}

// The cardholder's name between the carets of a track-1 text.
QString withoutTrackNames(QString text)
{
    static const QRegularExpression name(QStringLiteral("\\^[^\\^\\r\\n]{1,26}\\^"));
    return text.replace(name, QStringLiteral("^***^"));
}

QString digitsMaskedBeforeLastFour(const QString &number)
{
    QString masked = number;
    int digitsLeft = 0;
    for (const QChar c : number)
        digitsLeft += c.isDigit() || c == QLatin1Char('X') || c == QLatin1Char('x');
    for (QChar &c : masked) {
        if (digitsLeft <= shownDigits)
            break;
        if (c.isDigit()) {
            c = QLatin1Char('*');
            --digitsLeft;
        }
    }
    return masked;
}

// Card numbers in groups (4-4-4-4, 4-6-5, 4-4-4-4-3, by spaces or dashes), and
// runs of 12 or more digits, an ID number's final check letter included.
QString withMaskedNumbers(const QString &text)
{
    static const QRegularExpression number(QStringLiteral(
        "(?<![0-9])(?:[0-9]{4}([ -])[0-9]{4,6}\\1[0-9]{4,5}(?:\\1[0-9]{1,4})*|[0-9]{11,}[0-9Xx])(?![0-9])"));
    return replaced(text, number,
                    [](const QRegularExpressionMatch &match) { return digitsMaskedBeforeLastFour(match.captured()); });
}

// Nothing above can match a short text of letters and underscores (most requests' names).
bool isShortWord(const QString &text)
{
    if (text.size() >= base64MinimumLength)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_'))
            return false;
    }
    return true;
}

}  // namespace

QString logSafeText(const QString &text)
{
    if (isShortWord(text))
        return text;
    if (looksLikeBase64(text))
        return lengthOnly("base64", text.size());
    if (text.size() > longTextLength)
        return lengthOnly("text", text.size());
    return withMaskedNumbers(withoutTrackNames(withoutBase64(withoutUrlSecrets(text))));
}
