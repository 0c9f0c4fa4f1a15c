#pragma once

#include "quorlDll.h"

#include "quorl/rig/HandleTable.h"

#include <QImage>
#include <QPoint>
#include <QString>

namespace quorl::dll {

// What a typeface handle stands for; videos keep their own copy, so the handle may go at once.
struct Typeface
{
    int height = 0;  // pixels
    int width = 0;   // recorded only
    int weight = 0;  // 0: normal, 700 and up: bold
    QString family;
};

struct Font : rig::HandleTable::Object
{
    explicit Font(Typeface face)
        : face(std::move(face))
    {
    }
    const Typeface face;
};

template <class T>
struct KindOf;
template <>
struct KindOf<Font>
{
    static constexpr const char *name = "font";
    using Handle = QuorlFont;
};

// The colour values of the text calls: 0xRRGGBB.
QRgb textColour(int value);

// Draws the text with its top-left corner at `at`; a family the system lacks falls back through
// fontconfig. Text needs the process's GUI application (the service has one); without it nothing
// is drawn.
void drawText(QImage &image, const Typeface &face, QPoint at, const QString &text, QRgb colour);

}  // namespace quorl::dll
