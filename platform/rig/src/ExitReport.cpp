#include "quorl/rig/HandleTable.h"
#include "quorl/rig/TextTable.h"

namespace {

// Handles and texts still alive when the process ends are leaks of the caller.
__attribute__((destructor)) void reportAliveAtExit()
{
    quorl::rig::HandleTable::instance().reportAlive();
    quorl::rig::TextTable::instance().reportAlive();
}

}  // namespace
