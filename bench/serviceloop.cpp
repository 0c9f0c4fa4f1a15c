/*
 * Sets two environment variables that Qt reads while the application object starts, and names the
 * dispatcher of the calling thread.
 */
#include "serviceloop.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>

void useServiceEventLoop()
{
    qputenv("QT_NO_GLIB", "1");
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString eventLoopName()
{
    const QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    return dispatcher ? QString::fromLatin1(dispatcher->metaObject()->className()) : QStringLiteral("none");
}
