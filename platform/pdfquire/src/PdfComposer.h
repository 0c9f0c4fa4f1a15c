#pragma once

#include <QString>
#include <QStringList>

namespace quorl::pdf {

// Writes one page per readable image, each scaled to fit an A4 page and centred. False when no
// image could be read or the file cannot be written; the target is replaced only on success.
bool composePdf(const QStringList &imagePaths, const QString &pdfPath);

}  // namespace quorl::pdf
