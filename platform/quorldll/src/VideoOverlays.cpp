/*
 * Setters replace or clear the two overlays under a mutex, and drawInto stamps those in force at
 * that moment onto the frame it was given and returns it.
 */
#include "VideoOverlays.h"

#include <QDateTime>

namespace quorl::dll {

void VideoOverlays::setDate(std::optional<Overlay> date)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_date = std::move(date);
}

void VideoOverlays::setText(std::optional<Overlay> text)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_text = std::move(text);
}

QImage VideoOverlays::drawInto(QImage frame) const
{
    std::optional<Overlay> date;
    std::optional<Overlay> text;
    {
        // Copies are taken so that drawing runs without the lock and a setter need not wait for
        // it.
        const std::lock_guard<std::mutex> lock(m_mutex);
        date = m_date;
        text = m_text;
    }
    if (date) {
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        drawText(frame, date->face, date->at, now, date->colour);
    }
    if (text)
        drawText(frame, text->face, text->at, text->text, text->colour);
    return frame;
}

}  // namespace quorl::dll
