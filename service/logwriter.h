#pragma once

#include <QString>
#include <QtGlobal>

// Writes the log's lines apart from the code that logs them: each line is formatted when it is
// written ("(time) label text", time to the second it was handed over) and appended to the
// day's file; lines written together share one append. The file stays open for the second it
// was opened in, unless it was deleted meanwhile. Lines keep the order in
// which they were handed over. The thread that calls flushLog() (the GUI thread, each time before
// its event loop waits) writes its own lines there; a thread of the writer's own writes the lines of other threads at
// once, and the flushing thread's when they waited 50 ms for it (a request that blocks). At a normal exit everything
// handed over is written before the process ends; after that, lines are written at once.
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
// Writes every line handed over so far before returning; the calling thread becomes the
// flushing thread.
void flushLog();
