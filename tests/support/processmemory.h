#pragma once

#include <QtGlobal>

// Resident memory of a process now, and its peak since the last reset, in KiB from
// /proc/<pid>/status; -1 when it cannot be read.
qint64 residentKiB(qint64 pid);
qint64 peakResidentKiB(qint64 pid);
// Sets the peak back to the memory resident now (/proc/<pid>/clear_refs).
void resetPeakResident(qint64 pid);
