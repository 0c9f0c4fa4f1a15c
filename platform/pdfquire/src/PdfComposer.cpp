/*
 * Turns a list of image files into one PDF, drawing each readable image on a page of its own. The
 * pages go to a temporary file that takes the target's place only at the final commit, so every
 * earlier exit leaves the target untouched.
 */
#include "PdfComposer.h"

#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace quorl::pdf {

namespace {

constexpr int pageResolution = 150;

void drawFitted(QPainter &painter, const QImage &image, const QRect &page)
{
    // On an area of 1200 x 1700, an image of 1000 x 500 becomes 1200 x 600; small images are
    // enlarged too.
    const QSize fitted = image.size().scaled(page.size(), Qt::KeepAspectRatio);
    QRect target(QPoint(), fitted);
    target.moveCenter(page.center());
    painter.drawImage(target, image);
}

}  // namespace

bool composePdf(const QStringList &imagePaths, const QString &pdfPath)
{
    QSaveFile file(pdfPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    int pages = 0;
    {
        QPdfWriter writer(&file);
        writer.setResolution(pageResolution);
        // The margins are in points, the layout's default unit: 10 points are about 21 pixels at
        // 150 dpi.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)));
        QPainter painter;
        for (const QString &path : imagePaths) {
            QImageReader reader(path);
            reader.setAutoTransform(true);
            const QImage image = reader.read();
            if (image.isNull())
                continue;
            // begin opens the first page itself, so newPage is called only from the second
            // readable image on. Calling it for the first would leave a blank page in front.
            if (pages == 0) {
                if (!painter.begin(&writer))
                    return false;
            } else {
                writer.newPage();
            }
            drawFitted(painter, image, painter.viewport());
            ++pages;
        }
        if (pages > 0)
            painter.end();
    }
    return pages > 0 && file.commit();
}

}  // namespace quorl::pdf
