#pragma once

#include <QString>
#include <QtGlobal>

// "log" under the current working directory; one file "yyyy-MM-dd.log" per day.
QString logFolderPath();

// The process-wide message handler: appends one line per message to today's file.
// Warnings and texts of five characters or fewer are not written.
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
