/*
 * Counts the log lines that hold both a level tag, such as " [2] ", and a given text.
 */
#include "log_lines.h"

#include <QList>

int logLineCount(const QByteArray& log, int level, const QByteArray& text) {
  const QByteArray levelTag = " [" + QByteArray::number(level) + "] ";
  int count = 0;
  for (const QByteArray& line : log.split('\n')) {
    if (line.contains(levelTag) && line.contains(text)) ++count;
  }
  return count;
}
