/*
 * Shuts the service down; quit() only asks the event loop to end, so the caller still runs on.
 */
#include "serviceexit.h"

#include "companion.h"
#include "setting.h"

#include <QCoreApplication>

void exitService(setting &settings)
{
    settings.changeConfigValue();
    stopCompanion();
    QCoreApplication::quit();
}
