/*
 * Records videos to a file on a worker thread that composes, encodes and writes one frame per
 * period. prepare() and addSource() must come before start(), and they refuse changes while the
 * worker runs, because record() and compose() read settings and sources without locking. stop()
 * holds m_mutex while it waits for the thread, so neither of those two may take it.
 */
#include "Capture.h"

#include "ImageCodec.h"
#include "quorlDll.h"

#include "quorl/rig/Trace.h"

#include <QPainter>

namespace quorl::dll {

Capture::~Capture()
{
    stop();
}

bool Capture::prepare(const Settings &settings)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_worker.running())
        return false;
    m_settings = settings;
    return true;
}

bool Capture::addSource(std::shared_ptr<const Video> video, std::optional<QRect> place, int opacity)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_worker.running())
        return false;
    m_sources.push_back({std::move(video), place, opacity});
    return true;
}

bool Capture::start()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_worker.running() || !m_settings || m_sources.empty())
        return false;
    if (!m_writer.open(m_settings->path, m_settings->frameSize, m_settings->framesPerSecond, m_settings->audio))
        return false;
    m_worker.start([this](const rig::Worker::Token &token) { record(token); });
    return true;
}

bool Capture::stop()
{
    // Held until the thread has ended: settings and sources stay as the thread reads them.
    const std::lock_guard<std::mutex> lock(m_mutex);
    // finish() runs after the thread has ended, since both use m_writer.
    return !m_worker.stop() || m_writer.finish();
}

// Frames are due at a fixed rate; a frame that took too long to make is repeated for the periods
// it missed, so the file's length matches the time recorded.
void Capture::record(const rig::Worker::Token &token)
{
    const auto period = std::chrono::microseconds(1000000 / m_settings->framesPerSecond);
    auto due = std::chrono::steady_clock::now();
    while (token.sleepUntil(due)) {
        const QByteArray jpeg = encodeImage(compose(), QUORL_IMAGE_FORMAT_JPEG, 0);
        const auto now = std::chrono::steady_clock::now();
        // At 25 frames per second, a frame due at 0 ms and ready at 100 ms is written twice: due
        // moves to 40, then to 80, and 80 + 40 lies past 100.
        do {
            if (!m_writer.writeFrame(jpeg)) {
                rig::trace::error("capture write failed", m_settings->path.toStdString());
                return;
            }
            due += period;
        } while (due + period <= now);
    }
}

QImage Capture::compose() const
{
    const QSize size = m_settings->frameSize;
    // A single full-frame source skips the canvas and its opacity. A null frame falls through to
    // the black canvas.
    if (m_sources.size() == 1 && !m_sources.front().place && !m_sources.front().video->released) {
        const QImage frame = m_sources.front().video->grab();
        if (!frame.isNull())
            return frame.size() == size ? frame : frame.scaled(size);
    }
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    for (const Source &source : m_sources) {
        const QImage frame = source.video->released ? QImage() : source.video->grab();
        if (frame.isNull())
            continue;
        painter.setOpacity(source.opacity / 255.0);
        // Sources are drawn in the order they were added, so later ones cover earlier ones.
        painter.drawImage(source.place.value_or(canvas.rect()), frame);
    }
    painter.end();
    return canvas;
}

}  // namespace quorl::dll
