// ShenZhenTongApi: a transit card, watched by the plug-in's worker, which
// reports each card with kEventShenZhenTong; the host then fetches its number,
// balance and transaction records.
#pragma once

#include "plugin_api.h"

QUORL_PLUGIN_EXPORT int InitShenZhenTongCard();
QUORL_PLUGIN_EXPORT int DeinitShenZhenTongCard();
QUORL_PLUGIN_EXPORT int StartShenZhenTongCard(CardEventCallback callback, void* user);
QUORL_PLUGIN_EXPORT int StopShenZhenTongCard();
QUORL_PLUGIN_EXPORT int GetShenZhenTongNumber(char* number, char* balance);
QUORL_PLUGIN_EXPORT int GetShenZhenTongCardRecordNumber();
// Record `index` into `buffer`; the length without the terminator.
QUORL_PLUGIN_EXPORT int GetShenZhenTongCardRecord(int index, char* buffer);
