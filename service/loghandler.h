#pragma once

#include <QString>
#include <QtGlobal>

// "log" under the current working directory; one file "yyyy-MM-dd.log" per day.
QString logFolderPath();

// The process-wide message handler: one line per message in today's file, written by the
// log writer (logwriter.h) off the caller's path; fatal lines before the process ends.
// Warnings and texts of five characters or fewer are not written.
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
