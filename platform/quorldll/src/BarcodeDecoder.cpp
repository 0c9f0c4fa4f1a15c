/*
 * Reads the barcodes in an image with zbar and returns their texts ordered by position. The image
 * is turned into 8-bit gray in a packed buffer, a scanner limited to a few kinds runs over it, and
 * the symbols found are sorted from left to right. A null image, a failed scan and an image
 * without codes all give an empty list.
 */
#include "BarcodeDecoder.h"

#include <zbar.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>
#include <vector>

namespace quorl::dll {

using namespace zbar;  // its C interface lives in this namespace when compiled as C++

namespace {

// Only the kinds the rig draws: with every kind on, the sensor grain of a plain frame reads
// as a GS1 DataBar code.
constexpr zbar_symbol_type_t kDrawnKinds[] = {ZBAR_QRCODE, ZBAR_CODE128, ZBAR_EAN13};

// Where the symbol starts: its leftmost, then topmost, located point.
std::pair<int, int> originOf(const zbar_symbol_t *symbol)
{
    // A symbol without located points keeps this value and so sorts last. Pairs compare x first:
    // (5,90), (5,20) and (60,0) give (5,20).
    std::pair<int, int> origin{INT_MAX, INT_MAX};
    const unsigned points = zbar_symbol_get_loc_size(symbol);
    for (unsigned i = 0; i < points; ++i)
        origin =
            std::min(origin, std::pair<int, int>(zbar_symbol_get_loc_x(symbol, i), zbar_symbol_get_loc_y(symbol, i)));
    return origin;
}

}  // namespace

QStringList decodeBarcodes(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const int width = gray.width();
    const int height = gray.height();
    QByteArray pixels(width * height, Qt::Uninitialized);
    // QImage pads its scan lines to 4 bytes, 101 pixels to 104, while zbar expects rows without
    // gaps.
    for (int y = 0; y < height; ++y)
        std::copy_n(gray.constScanLine(y), width, pixels.data() + y * width);

    const std::unique_ptr<zbar_image_scanner_t, void (*)(zbar_image_scanner_t *)> scanner(zbar_image_scanner_create(),
                                                                                          zbar_image_scanner_destroy);
    const std::unique_ptr<zbar_image_t, void (*)(zbar_image_t *)> frame(zbar_image_create(), zbar_image_destroy);
    // ZBAR_NONE addresses every kind, so this has to come before the loop that switches the drawn
    // ones on.
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    for (const zbar_symbol_type_t kind : kDrawnKinds)
        zbar_image_scanner_set_config(scanner.get(), kind, ZBAR_CFG_ENABLE, 1);
    zbar_image_set_format(frame.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(frame.get(), static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Without a cleanup handler zbar does not free the pixels. They are declared before frame and
    // so outlive it.
    zbar_image_set_data(frame.get(), pixels.constData(), static_cast<unsigned long>(pixels.size()), nullptr);
    if (zbar_scan_image(scanner.get(), frame.get()) <= 0)
        return {};

    std::vector<std::pair<std::pair<int, int>, QString>> found;
    for (const zbar_symbol_t *symbol = zbar_image_first_symbol(frame.get()); symbol;
         symbol = zbar_symbol_next(symbol)) {
        const QString text =
            QString::fromUtf8(zbar_symbol_get_data(symbol), static_cast<int>(zbar_symbol_get_data_length(symbol)));
        found.emplace_back(originOf(symbol), text);
    }
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList texts;
    for (const auto &entry : found)
        texts << entry.second;
    return texts;
}

}  // namespace quorl::dll
