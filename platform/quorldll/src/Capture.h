#pragma once

#include "AviWriter.h"
#include "Objects.h"

#include <QRect>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quorl::dll {

// A video capture (recording): prepared with a file and a format, fed by one or more videos, and
// written by its own thread at the frame rate while it runs.
class Capture : public HandleTable::Object
{
public:
    struct Settings
    {
        QString path;
        bool audio = false;
        int framesPerSecond = 0;
        QSize frameSize;
    };

    ~Capture() override;

    // false while running.
    bool prepare(const Settings &settings);
    // place: where the video goes in the capture frame; none: the whole frame. false while running.
    bool addSource(std::shared_ptr<const Video> video, std::optional<QRect> place, int opacity);
    // false when not prepared, without a source, running already, or the file cannot be made.
    bool start();
    // Finishes the file; true also when nothing was running.
    bool stop();

private:
    struct Source
    {
        std::shared_ptr<const Video> video;
        std::optional<QRect> place;
        int opacity;
    };

    void record(const rig::Worker::Token &token);
    QImage compose() const;

    std::mutex m_mutex;
    std::optional<Settings> m_settings;
    std::vector<Source> m_sources;
    AviWriter m_writer;  // used by the recording thread while it runs
    rig::Worker m_worker;
};

}  // namespace quorl::dll
