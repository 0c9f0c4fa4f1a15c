#ifndef LOGSAFETY_H
#define LOGSAFETY_H

#include <QString>

// Page text as it may appear in the log: images and base64 text by their
// length, long texts by their length, passwords inside URLs hidden, and long
// digit runs (card and ID numbers) reduced to their last four characters.
// Short plain text stays as it is.
QString logSafeText(const QString &text);

#endif
