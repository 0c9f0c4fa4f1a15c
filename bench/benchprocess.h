#pragma once

#include <QString>

// The process running the program at programPath (its copied executable), or -1.
qint64 pidOfProgram(const QString &programPath);
