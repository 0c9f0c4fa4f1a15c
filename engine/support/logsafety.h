#ifndef LOGSAFETY_H
#define LOGSAFETY_H

#include <QString>

// Page text as it may appear in the log: images and base64 text by their
// length (whole texts, data URLs and long encoded runs inside a text), long
// texts by their length, the userinfo of URLs and password values of their
// queries hidden, track-1 names hidden, and card and ID numbers (grouped or
// not) reduced to their last four characters. Short plain text stays as it is.
QString logSafeText(const QString &text);

#endif
