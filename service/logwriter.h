#pragma once

#include <QString>
#include <QtGlobal>

// Writes the log's lines on a thread of its own, so that the caller goes on while its
// lines are written: each line is formatted there ("(time) label text", time to the second
// it was handed over) and appended to the day's file by its own open, append and close.
// Lines keep the order in which they were handed over. flushLog() writes what is left at
// once (the service calls it before its event loop waits, so a reply's lines are in the
// file when the reply goes out). At a normal exit everything handed over is written
// before the process ends; after that, lines are written at once.
struct LogLine
{
    qint64 secondsSinceEpoch = 0;
    QString label;
    QString text;
};

// Hands the line to the writer's thread.
void writeLogLineLater(LogLine line);
// Writes every line handed over so far, then this one, before returning (for a fatal
// message, after which the process ends).
void writeLogLineNow(LogLine line);
// Writes every line handed over so far before returning.
void flushLog();
