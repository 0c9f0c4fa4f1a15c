#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// Reading the terminal web service's answers: a JSON object with "code" (0 for success), "msg"
// and "data" (the order id of a start).

// The answer's object; empty when the body is no JSON object (also a body cut short).
std::optional<QJsonObject> terminalAnswer(const QByteArray &body);

// Only the number 0 is success: a missing "code", a text, a fraction or another number is not.
bool terminalAnswerSucceeded(const QJsonObject &answer);

// The order id of a start's answer when it can name a file: ASCII letters, digits, "-" and "_"
// only. Empty for anything else, so that the service never picks a path outside the folder.
QString terminalOrderId(const QJsonObject &answer);
