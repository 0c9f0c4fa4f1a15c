#pragma once

#include "LiveEffects.h"
#include "VideoOverlays.h"
#include "quorlDll.h"

#include "quorl/rig/HandleTable.h"
#include "quorl/rig/Worker.h"

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <string>

// The objects behind the library's handles.
namespace quorl::dll {

using rig::HandleTable;

struct Device : HandleTable::Object
{
    explicit Device(int camera)
        : camera(camera)
    {
    }
    const int camera;  // rig camera index
};

struct Video : HandleTable::Object
{
    Video(int camera, QSize size, double fps)
        : camera(camera)
        , size(size)
        , fps(fps)
    {
    }
    // The current frame with the live effects and overlays, or a null image when the camera left
    // the rig.
    QImage grab() const;
    // Frame size after rotation.
    QSize frameSize() const;
    LiveEffects currentEffects() const;
    template <class Change>
    void changeEffects(Change change)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        change(effects);
    }

    const int camera;
    const QSize size;  // as opened
    const double fps;
    const std::chrono::steady_clock::time_point opened = std::chrono::steady_clock::now();
    std::atomic<bool> released{false};
    std::atomic<bool> moveDetection{false};
    rig::Worker arrival;
    VideoOverlays overlays;

private:
    mutable std::mutex mutex;
    LiveEffects effects;
};

struct View : HandleTable::Object
{
};

// Keeps a mistaken size from asking for gigabytes: no image the library makes is larger on a side.
constexpr int kLargestImageSide = 20000;

struct Image : HandleTable::Object
{
    Image(QImage pixels, int camera, std::string source = {})
        : camera(camera)
        , source(std::move(source))
        , pixels(std::move(pixels))
    {
    }
    QImage copy() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return pixels;
    }
    template <class Change>
    void change(Change edit)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        edit(pixels);
    }

    const int camera;  // source camera, -1 for none
    // Where a picture no camera made came from ("ID photo kind 1", "file \"/p/a.jpg\"", "base64"),
    // so the trace can tell which images a comparison was given.
    const std::string source;

private:
    mutable std::mutex mutex;
    QImage pixels;
};

struct Memory : HandleTable::Object
{
    explicit Memory(QByteArray bytes)
        : bytes(std::move(bytes))
    {
    }
    const QByteArray bytes;
};

struct Rect : HandleTable::Object
{
    // Whether a QRect holds the rectangle: what it computes of it (start plus size, its far
    // edge, size less one) must stay within an int.
    static bool fits(int left, int top, int width, int height)
    {
        const auto fitsInt = [](qint64 value) {
            return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
        };
        const auto sideFits = [&](qint64 start, qint64 size) {
            return fitsInt(start + size) && fitsInt(start + size - 1) && fitsInt(size - 1);
        };
        return sideFits(left, width) && sideFits(top, height);
    }
    explicit Rect(QRect rect)
        : rect(rect)
    {
    }
    const QRect rect;
};

class Capture;

// The kind name and handle type of each object type.
template <class T>
struct KindOf;

#define QUORL_HANDLE_KIND(Type, kindName, HandleType) \
    template <>                                       \
    struct KindOf<Type>                               \
    {                                                 \
        static constexpr const char *name = kindName; \
        using Handle = HandleType;                    \
    };

QUORL_HANDLE_KIND(Device, "device", QuorlDevice)
QUORL_HANDLE_KIND(Video, "video", QuorlVideo)
QUORL_HANDLE_KIND(View, "view", QuorlView)
QUORL_HANDLE_KIND(Image, "image", QuorlImage)
QUORL_HANDLE_KIND(Memory, "memory", QuorlMemory)
QUORL_HANDLE_KIND(Rect, "rect", QuorlRect)
QUORL_HANDLE_KIND(Capture, "capture", QuorlVideoCap)

#undef QUORL_HANDLE_KIND

}  // namespace quorl::dll
