/*
 * Keeps values set for camera controls in one process-wide map under a mutex, so that any thread
 * and any handle to the same camera index reads the same value. A property without an entry reads
 * as the rig's value.
 */
#include "CameraControls.h"

#include <map>
#include <mutex>
#include <utility>

namespace quorl::dll {

namespace {

std::mutex g_mutex;
std::map<std::pair<int, int>, int> g_values;  // (camera, property) -> value set

}  // namespace

int cameraControlValue(int camera, int property, const rig::CameraControl &range)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_values.find({camera, property});
    return it == g_values.end() ? range.value : it->second;
}

void setCameraControlValue(int camera, int property, int value)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_values[{camera, property}] = value;
}

}  // namespace quorl::dll
