#include "FrameRenderer.h"

#include "BarcodePainter.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace quorl::dll {

namespace {

constexpr int kCounterBits = 16;
// Sensor grain inside a plain border one cell wide: every pixel a little lighter or darker than
// the camera's colour, the same on all three channels. It makes an 800 x 600 preview JPEG about
// as large as a real camera's (about 85 KB at quality 85), keeps each pixel within 6 of the
// colour and keeps a plain frame white under the adaptive threshold (which turns a pixel black
// only 8 below its neighbourhood). The border keeps the colour exact where it is looked for.
constexpr int kGrain = 6;
constexpr int kGrainTile = 512;
constexpr size_t kCachedTiles = 8;

// Which pixels of a tile are the lighter ones; the frame repeats the tile.
const std::vector<bool> &grainPattern()
{
    static const std::vector<bool> pattern = [] {
        std::vector<bool> bits(kGrainTile * kGrainTile);
        quint32 state = 0x9e3779b9u;
        for (size_t i = 0; i < bits.size(); ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            bits[i] = (state >> 7) & 1u;
        }
        return bits;
    }();
    return pattern;
}

void fillRect(QImage &frame, QRect area, QRgb color)
{
    area &= frame.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
        std::fill(line + area.left(), line + area.right() + 1, color);
    }
}

int cellSize(QSize size)
{
    return std::max(4, std::min(size.width(), size.height()) / 32);
}

QRgb shifted(QRgb color, int by)
{
    return qRgb(std::clamp(qRed(color) + by, 0, 255), std::clamp(qGreen(color) + by, 0, 255),
                std::clamp(qBlue(color) + by, 0, 255));
}

using GrainTile = std::vector<QRgb>;

// The grain in a camera's colour, made once per colour: a frame is its rows copied.
std::shared_ptr<const GrainTile> grainTile(QRgb color)
{
    static std::mutex mutex;
    static std::vector<std::pair<QRgb, std::shared_ptr<const GrainTile>>> cache;
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found =
        std::find_if(cache.begin(), cache.end(), [color](const auto &entry) { return entry.first == color; });
    if (found != cache.end())
        return found->second;
    const std::array<QRgb, 2> shades{shifted(color, -kGrain), shifted(color, kGrain)};
    const std::vector<bool> &pattern = grainPattern();
    auto tile = std::make_shared<GrainTile>(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i)
        (*tile)[i] = shades[pattern[i]];
    if (cache.size() == kCachedTiles)
        cache.erase(cache.begin());
    cache.emplace_back(color, tile);
    return tile;
}

QImage grainedBackground(QRgb color, QSize size)
{
    QImage frame(size, QImage::Format_RGB32);
    if (frame.isNull())
        return frame;
    const std::shared_ptr<const GrainTile> tile = grainTile(color);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
        const QRgb *tileLine = tile->data() + static_cast<size_t>(y % kGrainTile) * kGrainTile;
        for (int x = 0; x < size.width(); x += kGrainTile)
            std::copy_n(tileLine, std::min(kGrainTile, size.width() - x), line + x);
    }
    const int border = cellSize(size);
    fillRect(frame, QRect(0, 0, size.width(), border), color);
    fillRect(frame, QRect(0, size.height() - border, size.width(), border), color);
    fillRect(frame, QRect(0, 0, border, size.height()), color);
    fillRect(frame, QRect(size.width() - border, 0, border, size.height()), color);
    return frame;
}

QRgb asInfrared(QRgb color)
{
    const int gray = qGray(color);
    return qRgb(gray, gray, gray);
}

}  // namespace

QImage renderFrame(const rig::RigCamera &camera, QSize size, quint32 counter)
{
    QImage frame = grainedBackground(camera.infrared() ? asInfrared(camera.color) : (camera.color | 0xff000000u), size);
    if (frame.isNull())
        return frame;

    const int cell = cellSize(size);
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
