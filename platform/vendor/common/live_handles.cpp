/*
 * Keeps one vendor library's handles of a single kind in the shared handle table. open adds an
 * empty object and returns its number, isLive and release look that number up under the same kind,
 * and destruction has the table report the kind's survivors.
 */
#include "live_handles.h"

#include "quorl/rig/HandleTable.h"

#include <cstdint>
#include <memory>

namespace quorl::standin {

namespace {

using quorl::rig::HandleTable;

// The handle table stores numbers as unsigned; the vendor interfaces pass them as int.
uintptr_t tableHandle(int handle) { return static_cast<uintptr_t>(static_cast<unsigned>(handle)); }

}  // namespace

LiveHandles::LiveHandles(const char* kind) : m_kind(kind) { }

LiveHandles::~LiveHandles() { HandleTable::instance().reportAlive(m_kind); }

int LiveHandles::open(const char* origin) {
  // The object carries nothing: only its number and its being in the table matter.
  return static_cast<int>(HandleTable::instance().add(m_kind, std::make_shared<HandleTable::Object>(), origin));
}

bool LiveHandles::isLive(int handle, const char* function) {
  return HandleTable::instance().find(tableHandle(handle), m_kind, function) != nullptr;
}

bool LiveHandles::release(int handle, const char* function) {
  return HandleTable::instance().release(tableHandle(handle), m_kind, function) != nullptr;
}

int LiveHandles::liveCount() const { return HandleTable::instance().liveCount(m_kind); }

}  // namespace quorl::standin
