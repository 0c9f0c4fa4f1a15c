#include "FrameRenderer.h"

#include "BarcodePainter.h"

#include <algorithm>

namespace quorl::dll {

namespace {

constexpr int kCounterBits = 16;

void fillRect(QImage &frame, QRect area, QRgb color)
{
    area &= frame.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
        std::fill(line + area.left(), line + area.right() + 1, color);
    }
}

QRgb asInfrared(QRgb color)
{
    const int gray = qGray(color);
    return qRgb(gray, gray, gray);
}

}  // namespace

QImage renderFrame(const rig::RigCamera &camera, QSize size, quint32 counter)
{
    QImage frame(size, QImage::Format_RGB32);
    if (frame.isNull())
        return frame;
    const QRgb background = camera.infrared() ? asInfrared(camera.color) : (camera.color | 0xff000000u);
    frame.fill(background);

    const int cell = std::max(4, std::min(size.width(), size.height()) / 32);
    for (int bit = 0; bit < kCounterBits; ++bit) {
        const bool set = (counter >> (kCounterBits - 1 - bit)) & 1u;
        fillRect(frame, QRect(cell * (1 + bit), cell, cell, cell), set ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }

    const int travel = std::max(1, size.width() - 4 * cell);
    const int markX = cell + static_cast<int>((static_cast<quint64>(counter) * static_cast<quint64>(cell)) % travel);
    fillRect(frame, QRect(markX, size.height() / 2 - cell, 2 * cell, 2 * cell), qRgb(255, 255, 255));

    if (camera.face) {
        const QRectF &face = *camera.face;
        const QRect area(qRound(face.x() * size.width()), qRound(face.y() * size.height()),
                         qRound(face.width() * size.width()), qRound(face.height() * size.height()));
        const QRgb skin = qRgb(224, 176, 144);
        fillRect(frame, area, camera.infrared() ? asInfrared(skin) : skin);
    }
    drawBarcodes(frame, camera.barcodes, cell);
    return frame;
}

}  // namespace quorl::dll
