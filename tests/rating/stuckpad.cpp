// A pad library whose getPackets does not come back until the test lets it.
#include <condition_variable>
#include <mutex>

namespace {
std::mutex mutex;
std::condition_variable released;
bool letGo = false;
}  // namespace

extern "C" {
__attribute__((visibility("default"))) int getDeviceInfo(int, int *)
{
    return -1;
}

__attribute__((visibility("default"))) int openDevice()
{
    return 0;
}

__attribute__((visibility("default"))) int closeDevice()
{
    return 0;
}

__attribute__((visibility("default"))) int getPackets(int *)
{
    std::unique_lock<std::mutex> lock(mutex);
    released.wait(lock, [] { return letGo; });
    return 0;
}

__attribute__((visibility("default"))) void releaseStuckPad()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        letGo = true;
    }
    released.notify_all();
}
}
