// Draws the rating window's images into the folder given as the only argument. Run by the build;
// the images hold no text, so no fonts or display are needed.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QtMath>

#include <cstdio>

namespace {

const QColor counterBlue(29, 134, 237);
const QColor gold(250, 190, 40);

// Ten corners, 36 degrees apart, alternate between tip and notch. Starting at -90 degrees puts the
// first tip at the top, because y grows downwards.
QPainterPath star(QPointF centre, qreal outer)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        // Even steps are the five tips, odd ones the notches: with outer 20 the notches lie 9 from
        // the centre.
        const qreal radius = i % 2 ? outer * 0.45 : outer;
        const qreal angle = qDegreesToRadians(-90.0 + i * 36.0);
        const QPointF point(centre.x() + radius * qCos(angle), centre.y() + radius * qSin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; without this fill the areas outside the drawn shape would
    // hold garbage.
    image.fill(Qt::transparent);
    return image;
}

// A card with `stars` gold stars in a column, the rating it stands for.
QImage ratingCard(int width, int height, int stars)
{
    QImage image = canvas(width, height);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(counterBlue);
    // The outline is 3 wide and reaches 1.5 beyond the rectangle, so the inset of 2 keeps it
    // inside the image.
    painter.drawRoundedRect(QRectF(2, 2, width - 4, height - 4), 12, 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gold);
    // Ten pixels stay free above and below, and the rest is divided into five slots whatever the
    // rating, so the cards of one size have equal stars. At 174 by 259 the step is 47.8 and outer
    // is the smaller of 43.5 and about 21.7.
    const qreal step = (height - 20.0) / 5;
    const qreal outer = qMin(width / 4.0, step / 2.2);
    // The slots fill from the bottom up: at height 259 the first star is centred at 259 - 10 -
    // 23.9 = 225.1. More than five stars would run off the top.
    for (int i = 0; i < stars; ++i)
        painter.drawPath(star(QPointF(width / 2.0, height - 10 - step * (i + 0.5)), outer));
    return image;
}

QImage box(int side, bool ticked)
{
    QImage image = canvas(side, side);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The line scales with the side but never gets thinner than 1: side 32 gives about 2.7, side
    // 16 about 1.3.
    const qreal pen = qMax(1.0, side / 12.0);
    painter.setPen(QPen(Qt::white, pen));
    // The unticked fill has alpha 40 of 255, so the window's background shows through it.
    painter.setBrush(ticked ? QColor(0, 170, 80) : QColor(255, 255, 255, 40));
    painter.drawRoundedRect(QRectF(pen, pen, side - 2 * pen, side - 2 * pen), side / 8.0, side / 8.0);
    if (ticked) {
        painter.setPen(QPen(Qt::white, pen * 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The corners are fractions of the side, which keeps the tick's shape at each size; for 32
        // they are (8, 16), (13.76, 22.4) and (24, 9.6).
        painter.drawPolyline(QPolygonF(
            {QPointF(side * 0.25, side * 0.5), QPointF(side * 0.43, side * 0.7), QPointF(side * 0.75, side * 0.3)}));
    }
    return image;
}

QImage background()
{
    QImage image(1280, 800, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 800);
    sky.setColorAt(0, QColor(20, 70, 150));
    sky.setColorAt(1, QColor(40, 130, 220));
    // Covers the whole image, which is why no fill is needed before it.
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 25));
    // Both circles are cut off by the image's edges; this one would reach from y -200 to x 1420.
    painter.drawEllipse(QPointF(1100, 120), 320, 320);
    painter.drawEllipse(QPointF(150, 760), 260, 260);
    return image;
}

bool save(const QImage &image, const QDir &folder, const char *name)
{
    const QString path = folder.filePath(QString::fromLatin1(name));
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "ratingimages: cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

// Returns 0 when all images were written, 1 when the folder or an image could not be, and 2 for a
// wrong number of arguments.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ratingimages <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Creates the folder with any missing parents, and also succeeds when it already exists.
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    // The chain stops at the first image that cannot be written: later ones are not even drawn,
    // while earlier ones stay in the folder.
    const bool written =
        save(background(), folder, "bg.png") && save(ratingCard(174, 259, 1), folder, "pingjia11.png")
        && save(ratingCard(174, 259, 2), folder, "pingjia12.png")
        && save(ratingCard(175, 259, 3), folder, "pingjia13.png")
        && save(ratingCard(174, 259, 4), folder, "pingjia14.png")
        && save(ratingCard(175, 259, 5), folder, "pingjia15.png") && save(box(32, true), folder, "checked.png")
        && save(box(32, false), folder, "unchecked.png") && save(ratingCard(120, 160, 1), folder, "pingjia1.png")
        && save(ratingCard(120, 160, 2), folder, "pingjia2.png")
        && save(ratingCard(120, 160, 3), folder, "pingjia3.png")
        && save(ratingCard(120, 160, 4), folder, "pingjia4.png")
        && save(ratingCard(120, 160, 5), folder, "pingjia5.png")
        && save(ratingCard(179, 263, 3), folder, "pingjia1www3.png")
        && save(box(16, true), folder, "checkbox_checked.png") && save(box(16, false), folder, "checkbox_uncheck.png");
    return written ? 0 : 1;
}
