#pragma once

class QDate;
class QString;

// Deletes every file of the log folder whose name, up to the first ".", is not a
// "yyyy-MM-dd" date of the last 30 days.
void pruneLogFolder();
void pruneLogFolder(const QString &folder, const QDate &today);
