/*
 * Scales pad samples to screen pixels, using the reported ranges or the defaults.
 */
#include "penmapping.h"

PenRanges penRanges(int xResult, int xMax, int yResult, int yMax)
{
    PenRanges ranges;
    if (xResult != -1 && xMax > 0)
        ranges.xMax = xMax;
    if (yResult != -1 && yMax > 0)
        ranges.yMax = yMax;
    return ranges;
}

QPoint penPoint(int x, int y, const PenRanges &ranges, const QSize &screen)
{
    const qint64 width = qMax(0, screen.width());
    const qint64 height = qMax(0, screen.height());
    if (width > height)
        return QPoint(int(width * x / ranges.xMax), int(height * y / ranges.yMax));
    // With the default ranges on a 1080 by 1920 screen, pad (21700, 0) gives (1080, 960).
    return QPoint(int(width - width * y / ranges.yMax), int(height * x / ranges.xMax));
}
