/*
 * Hands out the rig in force as a shared snapshot, built in or read from the file that QUORL_RIG
 * names. Each call to currentRig goes through one RigSource under its mutex, which looks at the
 * file's stamp now and then and parses the file again when the stamp has changed. A file that
 * cannot be read or parsed leaves the previous snapshot in place.
 */
#include "quorl/rig/Rig.h"
#include "quorl/rig/Trace.h"

#include <QFile>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <mutex>

namespace quorl::rig {

namespace {

// What identifies one version of the rig file; a rewrite or a rename over it changes it.
struct FileStamp
{
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    long long mtimeNs = 0;

    bool operator==(const FileStamp &other) const
    {
        return exists == other.exists && inode == other.inode && size == other.size && mtimeNs == other.mtimeNs;
    }
};

FileStamp stampOf(const std::string &path)
{
    struct stat info
    {
    };
    // A failed stat gives the default stamp with exists false, so a file that vanishes or appears
    // counts as a change.
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return {true, info.st_ino, info.st_size,
            static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

class RigSource
{
public:
    std::shared_ptr<const RigState> current()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const char *env = std::getenv("QUORL_RIG");
        const std::string path = env ? env : "";
        if (path.empty()) {
            if (!m_builtIn)
                m_builtIn = std::make_shared<const RigState>(builtInRig());
            // Forgetting the path makes a later file count as a first read, even if it is the same
            // one.
            m_path.clear();
            return m_builtIn;
        }
        const auto now = std::chrono::steady_clock::now();
        // Limits the stat calls to one per 100 ms for an unchanged path; a new path is looked at
        // straight away.
        if (path != m_path || now - m_checked >= std::chrono::milliseconds(100)) {
            m_checked = now;
            reloadIfChanged(path);
        }
        return m_state;
    }

private:
    void reloadIfChanged(const std::string &path)
    {
        const FileStamp stamp = stampOf(path);
        if (path == m_path && stamp == m_stamp)
            return;
        const bool firstRead = path != m_path;
        m_path = path;
        // Stored before the parse, so a broken file is reported once and not again until it
        // changes.
        m_stamp = stamp;
        if (firstRead)
            m_state = std::make_shared<const RigState>(RigState{});
        QFile file(QString::fromStdString(path));
        if (!stamp.exists || !file.open(QIODevice::ReadOnly)) {
            trace::write("rig: error " + path + ": cannot be read; keeping the rig in force");
            return;
        }
        QString error;
        std::optional<RigState> rig = parseRig(file.readAll(), &error);
        if (!rig) {
            trace::write("rig: error " + path + ": " + error.toStdString() + "; keeping the rig in force");
            return;
        }
        trace::write("rig: loaded " + path + " (" + std::to_string(rig->cameras.size()) + " cameras)");
        // Swaps the pointer only, so callers that hold the old snapshot keep it unchanged.
        m_state = std::make_shared<const RigState>(std::move(*rig));
    }

    std::mutex m_mutex;
    std::shared_ptr<const RigState> m_builtIn;
    std::shared_ptr<const RigState> m_state = std::make_shared<const RigState>();
    std::string m_path;
    FileStamp m_stamp;
    std::chrono::steady_clock::time_point m_checked;
};

}  // namespace

std::shared_ptr<const RigState> currentRig()
{
    static RigSource *source = new RigSource;  // used from library threads until exit
    return source->current();
}

}  // namespace quorl::rig
