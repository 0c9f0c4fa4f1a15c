#pragma once

#include "companionservicepid.h"

#include <QList>
#include <QString>

// The companion program "serviceCompanion" in the executable's folder.
QString companionProgramPath();

// Starts the companion detached, without arguments, telling it this process id
// through companionServicePidVariable; a missing one changes nothing.
void startCompanion();

// Ends this user's processes running the companion program and waits until they are gone.
void stopCompanion();

// Process ids of this user's live processes whose executable is the given file.
QList<qint64> processesRunning(const QString &executablePath);
