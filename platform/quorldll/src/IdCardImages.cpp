/*
 * Paints the pictures of an ID card from its text fields and its photo colour. renderIdCardImage
 * chooses by kind; front() and back() both begin with side(), which paints the blank card and its
 * title, and pair() joins two finished sides. The texts go through writeText(), which also copes
 * with a process that has no GUI application. No picture is kept between calls, so each call
 * paints anew.
 */
#include "IdCardImages.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>

namespace quorl::dll {

namespace {

// A card side at twice 96 dpi (85.6 x 54 mm).
const QSize kSideSize(646, 408);
const QSize kPhotoSize(102, 126);
const QColor kCardColor(236, 240, 244);
const QColor kInkColor(40, 40, 40);

// The values are positions in the card's field list, counted from 0, so the order must match that
// list: a member inserted in the middle shifts all that follow. QuorlGlobal_GetIdCardData counts
// the same list from 1.
enum Field {
    Name,
    Gender,
    Nationality,
    BirthYear,
    BirthMonth,
    BirthDay,
    Address,
    IdNumber,
    VisaOffice,
    ValidStartYear,
    ValidStartMonth,
    ValidStartDay,
    ValidEndYear,
    ValidEndMonth,
    ValidEndDay
};

QString field(const rig::RigIdCard &card, Field index)
{
    // value() gives an empty string when the list is too short, so a card with missing fields is
    // drawn with blanks where at() would be out of range.
    return card.fields.value(index);
}

// Fonts need a GUI application; without one (a plain host) each text is a bar of its length.
void writeText(QPainter &painter, QPoint at, const QString &text)
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        painter.drawText(at, text);
        return;
    }
    // The point is the left end of the text's baseline, so the bar stands above it: three
    // characters at (40, 90) give a bar 36 wide that covers rows 76 to 89.
    painter.fillRect(QRect(at.x(), at.y() - 14, 12 * text.size(), 14), kInkColor);
}

QImage facePhoto(const rig::RigIdCard &card)
{
    QImage photo(kPhotoSize, QImage::Format_RGB32);
    photo.fill(QColor(250, 250, 250));
    QPainter painter(&photo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QRgb(card.photoColor)));
    painter.drawEllipse(QRect(26, 14, 50, 64));
    // The shoulders reach down to y 146 in a photo 126 high; the painter clips the rest, which
    // leaves them cut off by the lower edge.
    painter.drawRoundedRect(QRect(8, 86, 86, 60), 30, 30);
    return photo;
}

QImage side(const QString &title)
{
    QImage image(kSideSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kCardColor);
    // Two pixels stay free on each side, so the card is 642 x 404 and its rounded corners show
    // against the white.
    painter.drawRoundedRect(QRect(QPoint(0, 0), kSideSize).adjusted(2, 2, -2, -2), 24, 24);
    painter.setPen(kInkColor);
    QFont font = painter.font();
    // A size in pixels keeps the texts in step with the fixed pixel positions, whatever resolution
    // the image claims.
    font.setPixelSize(16);
    painter.setFont(font);
    writeText(painter, QPoint(30, 40), title);
    return image;
}

QImage front(const rig::RigIdCard &card)
{
    QImage image = side(QStringLiteral("居民身份证"));
    QPainter painter(&image);
    painter.setPen(kInkColor);
    // Pen and font belong to a painter, not to the image, so those set in side() do not carry
    // over.
    QFont font = painter.font();
    font.setPixelSize(16);
    painter.setFont(font);
    writeText(painter, QPoint(40, 90), QStringLiteral("姓名 ") + field(card, Name));
    writeText(painter, QPoint(40, 130),
              QStringLiteral("性别 ") + field(card, Gender) + QStringLiteral("  民族 ") + field(card, Nationality));
    // The three values are filled in by one arg() call, so a percent sign inside a field is not
    // taken for a further placeholder.
    writeText(painter, QPoint(40, 170),
              QStringLiteral("出生 %1年%2月%3日")
                  .arg(field(card, BirthYear), field(card, BirthMonth), field(card, BirthDay)));
    writeText(painter, QPoint(40, 210), QStringLiteral("住址 ") + field(card, Address));
    writeText(painter, QPoint(40, 350), QStringLiteral("公民身份号码 ") + field(card, IdNumber));
    // Scaled by 1.6 the photo measures 163 x 202, so from (450, 60) it ends at about x 613 and y
    // 262, inside the side and above the number line.
    painter.drawImage(QRect(QPoint(450, 60), kPhotoSize * 1.6), facePhoto(card));
    return image;
}

QImage back(const rig::RigIdCard &card)
{
    QImage image = side(QStringLiteral("中华人民共和国"));
    QPainter painter(&image);
    painter.setPen(kInkColor);
    QFont font = painter.font();
    font.setPixelSize(16);
    painter.setFont(font);
    writeText(painter, QPoint(40, 300), QStringLiteral("签发机关 ") + field(card, VisaOffice));
    writeText(painter, QPoint(40, 350),
              QStringLiteral("有效期限 %1.%2.%3-%4.%5.%6")
                  .arg(field(card, ValidStartYear), field(card, ValidStartMonth), field(card, ValidStartDay),
                       field(card, ValidEndYear), field(card, ValidEndMonth), field(card, ValidEndDay)));
    return image;
}

// Two sides in one image, the second below (vertical) or to the right of the first.
QImage pair(const QImage &first, const QImage &second, bool vertical)
{
    // 646 x 816 for sides one above the other, 1292 x 408 for sides next to each other.
    const QSize size =
        vertical ? QSize(kSideSize.width(), 2 * kSideSize.height()) : QSize(2 * kSideSize.width(), kSideSize.height());
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Both are drawn unscaled, which relies on each being exactly kSideSize, as side() makes them.
    painter.drawImage(0, 0, first);
    painter.drawImage(vertical ? 0 : kSideSize.width(), vertical ? kSideSize.height() : 0, second);
    return image;
}

}  // namespace

QImage renderIdCardImage(const rig::RigIdCard &card, int kind)
{
    switch (kind) {
    case 1:
        return facePhoto(card);
    case 2:
        return front(card);
    case 3:
        return back(card);
    case 4:
        return pair(front(card), back(card), true);
    case 5:
        return pair(back(card), front(card), true);
    case 6:
        return pair(front(card), back(card), false);
    case 7:
        return pair(back(card), front(card), false);
    default:
        return {};
    }
}

}  // namespace quorl::dll
