#pragma once

// The environment variable that tells the companion which service started it:
// the companion ends when that process is gone, so a crashed service leaves none behind.
constexpr const char companionServicePidVariable[] = "QUORL_SERVICE_PID";
