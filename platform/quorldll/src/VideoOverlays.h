#pragma once

#include "Typeface.h"

#include <QImage>

#include <mutex>
#include <optional>

namespace quorl::dll {

// The date stamp and the text a video draws into every frame it gives, its stills included.
class VideoOverlays
{
public:
    struct Overlay
    {
        Typeface face;
        QPoint at;
        QRgb colour = 0;
        QString text;  // the watermark; the date stamp is made at each frame
    };

    void setDate(std::optional<Overlay> date);
    void setText(std::optional<Overlay> text);
    QImage drawInto(QImage frame) const;

private:
    mutable std::mutex m_mutex;
    std::optional<Overlay> m_date;
    std::optional<Overlay> m_text;
};

}  // namespace quorl::dll
