#pragma once

#include <QProcess>

// A process that gets SIGTERM when the test that started it dies, so a crashed or
// timed-out test never leaves a service running behind it.
class ChildProcess : public QProcess
{
public:
    using QProcess::QProcess;

protected:
    void setupChildProcess() override;
};
