/*
 * Applies a video's effects to one frame, each step working on the result of the one before.
 * Rotation makes a new image, while the later steps rewrite pixels in place through 32-bit scan
 * lines. An unrotated frame must therefore arrive in a 32-bit format, since nothing here converts
 * it.
 */
#include "LiveEffects.h"

#include <QTransform>

#include <algorithm>
#include <vector>

namespace quorl::dll {

namespace {

void toGray(QImage &frame)
{
    for (int y = 0; y < frame.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            const int gray = qGray(line[x]);
            line[x] = qRgb(gray, gray, gray);
        }
    }
}

// A pixel turns white when its gray value is at least the mean of its neighbourhood minus a small
// margin, black otherwise; the means come from one summed-area table.
void adaptiveThreshold(QImage &frame, int block)
{
    constexpr int margin = 8;
    const int width = frame.width();
    const int height = frame.height();
    const int radius = std::max(1, block / 2);
    const size_t stride = static_cast<size_t>(width) + 1;
    // The extra row and column of zeros let windows touching the top or left edge use the same
    // formula as the others.
    std::vector<quint32> sums(stride * (static_cast<size_t>(height) + 1), 0);
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        quint32 row = 0;
        for (int x = 0; x < width; ++x) {
            row += static_cast<quint32>(qGray(line[x]));
            // Each entry is the gray total of the rectangle from the top left corner through (x,
            // y). The table must be complete before the second loop overwrites pixels.
            sums[(y + 1) * stride + x + 1] = sums[y * stride + x + 1] + row;
        }
    }
    for (int y = 0; y < height; ++y) {
        const int top = std::max(0, y - radius);
        // bottom and right are exclusive, and the window shrinks at the edges: with radius 1 a
        // corner pixel averages 4 pixels instead of 9.
        const int bottom = std::min(height, y + radius + 1);
        auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int left = std::max(0, x - radius);
            const int right = std::min(width, x + radius + 1);
            const quint32 sum = sums[bottom * stride + right] - sums[top * stride + right]
                                - sums[bottom * stride + left] + sums[top * stride + left];
            const int area = (bottom - top) * (right - left);
            // Multiplying by the area avoids a division. With gray 100, area 9 and sum 972 (mean
            // 108), 900 + 72 >= 972 holds and the pixel turns white; gray 99 gives 963 and turns
            // black.
            const bool white = qGray(line[x]) * area + margin * area >= static_cast<int>(sum);
            line[x] = white ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        }
    }
}

}  // namespace

QImage applyEffects(QImage frame, const LiveEffects &effects)
{
    // transformed() may change the pixel format, so the result goes back to RGB32 for the QRgb
    // access below.
    if (effects.quarterTurns != 0)
        frame =
            frame.transformed(QTransform().rotate(90.0 * effects.quarterTurns)).convertToFormat(QImage::Format_RGB32);
    if (effects.gray)
        toGray(frame);
    if (effects.thresholdBlock > 0)
        adaptiveThreshold(frame, effects.thresholdBlock);
    if (effects.reverse)
        frame.invertPixels();
    return frame;
}

}  // namespace quorl::dll
