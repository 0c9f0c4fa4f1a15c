// Lines of the plug-in log, as jxWriteInfo writes them: "date time [level] pid:tid message".
#pragma once

#include <QByteArray>

// How many lines of `log` have `level` and contain `text`.
int logLineCount(const QByteArray& log, int level, const QByteArray& text);
