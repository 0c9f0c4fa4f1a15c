#pragma once

#include "camerarig.h"

#include <QRegularExpression>
#include <QStringList>

// The calls of the stand-in's trace from line `from` on, without time and thread
// ("QuorlImage_Save(image#12, \"/x/a.jpg\", 512) = 1"), of the named functions only.
inline QStringList traceCalls(const CameraRig &rig, const QStringList &functions, int from = 0)
{
    QStringList calls;
    for (const QString &line : rig.traceLines().mid(from)) {
        const QString call = line.section(QLatin1Char(' '), 2);
        if (functions.contains(call.section(QLatin1Char('('), 0, 0)))
            calls << call;
    }
    return calls;
}

// The same calls with the handles' numbers left out ("image#"), for comparing call shapes.
inline QStringList withoutHandleNumbers(QStringList calls)
{
    static const QRegularExpression number(QStringLiteral("#\\d+"));
    for (QString &call : calls)
        call.replace(number, QStringLiteral("#"));
    return calls;
}
