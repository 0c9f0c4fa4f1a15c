#pragma once

#include "LiveEffects.h"
#include "quorlDll.h"

#include "quorl/rig/HandleTable.h"
#include "quorl/rig/Worker.h"

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <atomic>
#include <chrono>
#include <mutex>

// The objects behind the library's handles.
namespace quorl::dll {

using rig::HandleTable;

struct Device : HandleTable::Object {
    explicit Device(int camera)
        : camera(camera)
    {
    }
    const int camera;  // rig camera index
};

struct Video : HandleTable::Object {
    Video(int camera, QSize size, double fps)
        : camera(camera)
        , size(size)
        , fps(fps)
    {
    }
    // The current frame with the live effects, or a null image when the camera left the rig.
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

private:
    mutable std::mutex mutex;
    LiveEffects effects;
};

struct View : HandleTable::Object {
};

struct Image : HandleTable::Object {
    Image(QImage pixels, int camera)
        : camera(camera)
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

private:
    mutable std::mutex mutex;
    QImage pixels;
};

struct Memory : HandleTable::Object {
    explicit Memory(QByteArray bytes)
        : bytes(std::move(bytes))
    {
    }
    const QByteArray bytes;
};

struct Rect : HandleTable::Object {
    explicit Rect(QRect rect)
        : rect(rect)
    {
    }
    const QRect rect;
};

class Capture;

template <class T>
struct KindOf;
template <>
struct KindOf<Device> {
    static constexpr const char *name = "device";
    using Handle = QuorlDevice;
};
template <>
struct KindOf<Video> {
    static constexpr const char *name = "video";
    using Handle = QuorlVideo;
};
template <>
struct KindOf<View> {
    static constexpr const char *name = "view";
    using Handle = QuorlView;
};
template <>
struct KindOf<Image> {
    static constexpr const char *name = "image";
    using Handle = QuorlImage;
};
template <>
struct KindOf<Memory> {
    static constexpr const char *name = "memory";
    using Handle = QuorlMemory;
};
template <>
struct KindOf<Rect> {
    static constexpr const char *name = "rect";
    using Handle = QuorlRect;
};
template <>
struct KindOf<Capture> {
    static constexpr const char *name = "capture";
    using Handle = QuorlVideoCap;
};

}  // namespace quorl::dll
