/*
 * Parses an answer's body, then reads success and order id from the resulting object.
 */
#include "terminalanswer.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

namespace {

bool isPlainNameCharacter(QChar c)
{
    // Explicit ranges, because QChar's own letter test would also accept letters outside ASCII.
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
}

}  // namespace

std::optional<QJsonObject> terminalAnswer(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

bool terminalAnswerSucceeded(const QJsonObject &answer)
{
    const QJsonValue code = answer.value(QLatin1String("code"));
    return code.isDouble() && code.toDouble() == 0;
}

QString terminalOrderId(const QJsonObject &answer)
{
    // A "data" that is no string, such as 17, reads as empty text.
    const QString data = answer.value(QLatin1String("data")).toString();
    for (const QChar c : data) {
        if (!isPlainNameCharacter(c))
            return {};
    }
    return data;
}
