#pragma once

#include <QString>

// The process running the program at programPath (its copied executable), or -1.
qint64 pidOfProgram(const QString &programPath);

// Resident memory of a process now, and its peak since the last reset, from /proc/<pid>/status.
qint64 residentKiB(qint64 pid);
qint64 peakResidentKiB(qint64 pid);
// Sets the peak back to the memory resident now (/proc/<pid>/clear_refs).
void resetPeakResident(qint64 pid);
