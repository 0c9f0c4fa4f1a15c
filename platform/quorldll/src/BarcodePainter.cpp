/*
 * Encodes each code with zint into a small image of one pixel per module, then enlarges it by a
 * whole factor so that module edges stay sharp. The drawing loop skips null symbols, and a skipped
 * code still keeps its slot, so its neighbours do not move.
 */
#include "BarcodePainter.h"

#include <zint.h>

#include <QPainter>

#include <algorithm>
#include <memory>

namespace quorl::dll {

namespace {

constexpr int kQuietModules = 10;  // what a linear code needs around it

int symbologyOf(const QString &name)
{
    if (name == QLatin1String("qr"))
        return BARCODE_QRCODE;
    if (name == QLatin1String("ean13"))
        return BARCODE_EANX;
    return BARCODE_CODE128;
}

// The code at one pixel per module with its quiet zone: black on white, or a null image.
QImage symbolImage(const rig::RigBarcode &barcode)
{
    // The deleter frees the symbol and its bitmap on every return below.
    const std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol)
        return {};
    symbol->symbology = symbologyOf(barcode.symbology);
    symbol->scale = 0.5f;  // one pixel per module
    symbol->show_hrt = 0;
    // Makes zint read the input as UTF-8, which is what toUtf8() below delivers.
    symbol->input_mode = UNICODE_MODE;
    if (symbol->symbology == BARCODE_QRCODE)
        symbol->eci = 26;  // the text's bytes as UTF-8, so a decoder needs no guess
    const QByteArray text = barcode.text.toUtf8();
    if (ZBarcode_Encode_and_Buffer(symbol.get(), reinterpret_cast<const unsigned char *>(text.constData()), text.size(),
                                   0)
            >= ZINT_ERROR
        || !symbol->bitmap)
        return {};
    const int width = symbol->bitmap_width;
    const int height = symbol->bitmap_height;
    QImage image(width + 2 * kQuietModules, height + 2 * kQuietModules, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char *rgb = symbol->bitmap + 3 * (y * width + x);
            if (rgb[0] < 128)
                image.setPixel(kQuietModules + x, kQuietModules + y, qRgb(0, 0, 0));
        }
    }
    return image;
}

}  // namespace

void drawBarcodes(QImage &frame, const QVector<rig::RigBarcode> &barcodes, int cell)
{
    if (barcodes.isEmpty())
        return;
    // With a 640x480 frame and cell 20 this is x 20, y 280, 600 wide and 180 high, which leaves
    // one cell free at the bottom.
    const QRect area(cell, frame.height() / 2 + 2 * cell, frame.width() - 2 * cell, frame.height() / 2 - 3 * cell);
    const int slotWidth = area.width() / barcodes.size();
    QPainter painter(&frame);
    for (int i = 0; i < barcodes.size(); ++i) {
        const QImage symbol = symbolImage(barcodes[i]);
        if (symbol.isNull())
            continue;
        // Integer division rounds down: a 41 pixel symbol in a 300x180 slot gets min(7, 4) = 4 and
        // is drawn 164 pixels wide.
        const int factor = std::min(slotWidth / symbol.width(), area.height() / symbol.height());
        if (factor < 1)
            continue;
        const QSize size = symbol.size() * factor;
        const QPoint at(area.left() + i * slotWidth + (slotWidth - size.width()) / 2, area.top());
        painter.drawImage(QRect(at, size), symbol);
    }
}

}  // namespace quorl::dll
