#pragma once

// Stand-ins build with hidden visibility and export exactly the vendor's names
// plus the few controls a rig file cannot carry.
#define QUORL_STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
