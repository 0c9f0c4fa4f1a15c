/*
 * Writes the engine's log lines: a plain printable ASCII item is joined into one string for Qt's
 * message output, while other text goes through qDebug, which escapes it.
 */
#include "enginelog.h"

#include <QLoggingCategory>
#include <QStringBuilder>

namespace {

// The debug stream writes such a text between quotes as it is.
bool isPlainPrintableAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == QLatin1Char('"') || c == QLatin1Char('\\'))
            return false;
    }
    return true;
}

// Cuts at the first parenthesis, then walks back to the space before the name; the result points
// into prettyFunction, not a copy.
QLatin1String methodName(const char *prettyFunction)
{
    const char *end = prettyFunction;
    while (*end && *end != '(')
        ++end;
    const char *begin = end;
    while (begin != prettyFunction && begin[-1] != ' ')
        --begin;
    return QLatin1String(begin, int(end - begin));
}

}  // namespace

QByteArray engineMethodName(const char *prettyFunction)
{
    const QLatin1String name = methodName(prettyFunction);
    // The copy ends in a null byte, which streaming constData() relies on.
    return QByteArray(name.data(), name.size());
}

void logEngineItem(const char *sourceName, int line, const char *prettyFunction, const QString &item)
{
    if (!isPlainPrintableAscii(item)) {
        qDebug() << sourceName << line << engineMethodName(prettyFunction).constData() << item;
        return;
    }
    // Tested before the text is built, so disabled debug output costs no string.
    if (!QLoggingCategory::defaultCategory()->isDebugEnabled())
        return;
    const QString text = QLatin1String(sourceName) % QLatin1Char(' ') % QString::number(line) % QLatin1Char(' ')
                         % methodName(prettyFunction) % QLatin1String(" \"") % item % QLatin1Char('"');
    qt_message_output(QtDebugMsg, QMessageLogContext(), text);
}
