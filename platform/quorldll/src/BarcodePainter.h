#pragma once

#include "quorl/rig/Rig.h"

#include <QImage>

namespace quorl::dll {

// Draws the codes side by side into the lower part of a frame, below the moving mark, each in its
// own slot with a white quiet zone, as large as whole pixels per module allow. A code that does
// not fit its slot, or whose text its symbology cannot carry, is left out.
void drawBarcodes(QImage &frame, const QVector<rig::RigBarcode> &barcodes, int cell);

}  // namespace quorl::dll
