#pragma once

// Texts the engine shows in the camera library's views, and their colour.
inline constexpr unsigned int viewTextColour = 0xFFFFFF;
inline constexpr char16_t videoOpeningText[] = u"打开视频中，请等待...";
inline constexpr char16_t videoClosedText[] = u"视频关闭";
inline constexpr char16_t pageClosedText[] = u"网页关闭";
inline constexpr char16_t irClosedText[] = u"关闭";
