// Draws the tray icon into the file given as the only argument. Run by the build; the icon holds
// no text, so no fonts or display are needed.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>

namespace {

const int side = 64;
const QColor counterBlue(29, 134, 237);

// A document camera on a blue tile: the counter's peripherals the service drives.
QImage trayIcon()
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(counterBlue);
    painter.drawRoundedRect(QRectF(2, 2, side - 4, side - 4), 12, 12);

    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(12, 22, 40, 28), 5, 5);
    painter.drawRect(QRectF(24, 16, 16, 8));
    painter.setBrush(counterBlue);
    painter.drawEllipse(QPointF(32, 36), 10, 10);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(32, 36), 5, 5);
    return image;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: trayicon <file>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (trayIcon().save(path, "PNG"))
        return 0;
    std::fprintf(stderr, "trayicon: cannot write %s\n", qPrintable(path));
    return 1;
}
