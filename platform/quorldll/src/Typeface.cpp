#include "Typeface.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>

namespace quorl::dll {

QRgb textColour(int value)
{
    return 0xff000000u | (static_cast<QRgb>(value) & 0xffffffu);
}

void drawText(QImage &image, const Typeface &face, QPoint at, const QString &text, QRgb colour)
{
    // The text's box reaches this far right and down from its corner. A box wholly off the
    // image shows nothing, and skipping it keeps the box's far edges within an int.
    constexpr int textBoxSide = 1 << 20;
    if (image.isNull() || text.isEmpty() || !qGuiApp)
        return;
    if (at.x() >= image.width() || at.y() >= image.height() || at.x() <= -textBoxSide || at.y() <= -textBoxSide)
        return;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    QFont font(face.family);
    font.setPixelSize(qMax(1, face.height));
    font.setBold(face.weight >= 700);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(colour));
    painter.drawText(QRect(at, QSize(textBoxSide, textBoxSide)), Qt::AlignLeft | Qt::AlignTop, text);
}

}  // namespace quorl::dll
