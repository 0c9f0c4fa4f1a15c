#pragma once

#include <QImage>
#include <QStringList>

namespace quorl::dll {

// The texts of every code found in the image, left to right, then top to bottom.
QStringList decodeBarcodes(const QImage &image);

}  // namespace quorl::dll
