#pragma once

#include <QString>

// Keeps the program to one instance per user. An flock on a file in
// $XDG_RUNTIME_DIR (else $TMPDIR, else /tmp) goes with the process, so a crashed
// instance never blocks the next start.
class SingleInstanceLock
{
public:
    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    // False when another instance holds the lock or the lock file cannot be opened.
    bool tryLock();

    static QString lockFilePath();

private:
    int m_fd = -1;
};
