#pragma once

#include <QByteArray>
#include <QString>

// Writes bytes to a test's file and gives back its path; a file that cannot be written ends the test program.
QString writeFile(const QString &path, const QByteArray &bytes);

// The whole content of a file; empty when it cannot be read.
QByteArray fileBytes(const QString &path);
