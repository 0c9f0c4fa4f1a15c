#include "FrameRenderer.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

namespace quorl::dll {

namespace {

constexpr int kCounterBits = 16;
// Sensor grain inside a plain border one cell wide: every pixel a little lighter or darker than
// the camera's colour, the same on all three channels. It makes an 800 x 600 preview JPEG about
// as large as a real camera's (80 to 90 KB at quality 85), keeps each pixel within 6 of the
// colour and keeps a plain frame white under the adaptive threshold (which turns a pixel black
// only 8 below its neighbourhood). The border keeps the colour exact where it is looked for.
constexpr int kGrain = 6;
constexpr int kGrainTile = 512;
constexpr size_t kCachedBackgrounds = 8;

// Which pixels of a tile are the lighter ones; the frame repeats the tile.
const std::vector<bool> &grainTile()
{
  static const std::vector<bool> tile = [] {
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
  return tile;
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

QImage grainedBackground(QRgb color, QSize size)
{
  QImage frame(size, QImage::Format_RGB32);
  if (frame.isNull())
    return frame;
  const std::array<QRgb, 2> shades{shifted(color, -kGrain), shifted(color, kGrain)};
  const std::vector<bool> &tile = grainTile();
  const int tileWidth = std::min(size.width(), kGrainTile);
  for (int y = 0; y < size.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
    if (y >= kGrainTile) {
      std::copy_n(reinterpret_cast<const QRgb *>(frame.constScanLine(y % kGrainTile)), size.width(), line);
      continue;
    }
    const size_t row = static_cast<size_t>(y) * kGrainTile;
    for (int x = 0; x < tileWidth; ++x)
      line[x] = shades[tile[row + static_cast<size_t>(x)]];
    for (int x = tileWidth; x < size.width(); x += tileWidth)
      std::copy_n(line, std::min(tileWidth, size.width() - x), line + x);
  }
  const int border = cellSize(size);
  fillRect(frame, QRect(0, 0, size.width(), border), color);
  fillRect(frame, QRect(0, size.height() - border, size.width(), border), color);
  fillRect(frame, QRect(0, 0, border, size.height()), color);
  fillRect(frame, QRect(size.width() - border, 0, border, size.height()), color);
  return frame;
}

// Every frame of a camera starts from the same background: it is drawn once per colour and size
// and shared (the frame's first change copies it).
QImage background(QRgb color, QSize size)
{
  struct Cached {
    QRgb color;
    QSize size;
    QImage image;
  };
  static std::mutex mutex;
  static std::vector<Cached> cache;
  const std::lock_guard<std::mutex> lock(mutex);
  const auto found = std::find_if(cache.begin(), cache.end(),
                                  [&](const Cached &entry) { return entry.color == color && entry.size == size; });
  if (found != cache.end())
    return found->image;
  if (cache.size() == kCachedBackgrounds)
    cache.erase(cache.begin());
  cache.push_back({color, size, grainedBackground(color, size)});
  return cache.back().image;
}

QRgb asInfrared(QRgb color)
{
  const int gray = qGray(color);
  return qRgb(gray, gray, gray);
}

}  // namespace

QImage renderFrame(const rig::RigCamera &camera, QSize size, quint32 counter)
{
  QImage frame = background(camera.infrared() ? asInfrared(camera.color) : (camera.color | 0xff000000u), size);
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
  return frame;
}

}  // namespace quorl::dll
