#ifndef ENGINELOG_H
#define ENGINELOG_H

#include <QByteArray>
#include <QDebug>

// The engine's entry, exit and status lines: source file name, line, qualified
// method name, then the caller's items (text values quoted by the debug stream,
// which also escapes line breaks, so page text never starts a log line of its own).
#define ENGINE_LOG qDebug() << engineSourceName(__FILE__) << __LINE__ << engineMethodName(Q_FUNC_INFO).constData()

constexpr const char *engineSourceName(const char *path)
{
    const char *name = path;
    for (const char *c = path; *c; ++c) {
        if (*c == '/' || *c == '\\')
            name = c + 1;
    }
    return name;
}

// "void quorl_socket::getActionType(QString)" -> "quorl_socket::getActionType"
QByteArray engineMethodName(const char *prettyFunction);

// The line ENGINE_LOG << item writes, for the dispatchers' lines that every request
// writes: a plain printable ASCII item is put in quotes directly instead of through
// the debug stream, which costs more than the rest of a short request.
#define ENGINE_LOG_ITEM(item) logEngineItem(engineSourceName(__FILE__), __LINE__, Q_FUNC_INFO, item)

void logEngineItem(const char *sourceName, int line, const char *prettyFunction, const QString &item);

#endif
