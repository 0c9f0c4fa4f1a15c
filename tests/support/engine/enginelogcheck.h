#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Lines of the service's daily log whose text is an engine line of `method`
// (source file name, line, "quorl_socket::" + method) with `item` as its last part,
// exactly as the debug stream renders it (quoted text, bare fixed text).
inline QStringList engineLines(const QString &logText, const QString &method, const QString &item)
{
    const QRegularExpression line(QStringLiteral("^\\([^)]*\\) info: [A-Za-z_]+\\.cpp \\d+ quorl_socket::%1 %2$")
                                      .arg(QRegularExpression::escape(method), QRegularExpression::escape(item)));
    QStringList found;
    for (const QString &text : logText.split(QStringLiteral("\r\n"))) {
        if (line.match(text).hasMatch())
            found << text;
    }
    return found;
}

// A text item as the debug stream writes it.
inline QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}
