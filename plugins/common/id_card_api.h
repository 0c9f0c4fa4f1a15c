// IdCardApi: a resident ID card reader. Results are 0 for success and -1 for
// failure unless stated; every export but InitIdCard fails without an instance.
// The ID card plug-in exports the whole family, the multi-function reader the
// first seven (without the fingerprint data).
#pragma once

#include "jx.h"
#include "plugin_api.h"

QUORL_PLUGIN_EXPORT int InitIdCard();
QUORL_PLUGIN_EXPORT int DeinitIdCard();
// Reads every 300 ms on the plug-in's thread and calls `callback`(kEventIdCard, user)
// after each card; -1 when a discern runs already or `callback` is null.
QUORL_PLUGIN_EXPORT int DiscernIdCard(CardEventCallback callback, void* user);
QUORL_PLUGIN_EXPORT int StopIdCardDiscern();
// Reads one card now on the caller's thread.
QUORL_PLUGIN_EXPORT int ReadIdCard();
// Field `index` (1-15) into `buffer`, which holds 256 bytes; the length + 1 (also for a
// null buffer), 0 for an index outside 1-15, -1 when the last card was a foreign card.
QUORL_PLUGIN_EXPORT int GetIdCardData(int index, char* buffer);
// A new bitmap of the last photo that the caller frees (jxDeleteBitmap); null when there is none.
QUORL_PLUGIN_EXPORT HBITMAP GetIdCardPhoto();
// The whole fingerprint data (up to 1024 bytes); its length goes to `length`.
QUORL_PLUGIN_EXPORT int GetIdcardFPData(unsigned char* buffer, int* length);
// Template `which` (1 or 2) of 512 bytes.
QUORL_PLUGIN_EXPORT int GetIdcardFPDataEx(int which, unsigned char* buffer, int* length);
// The finger code of template `which` (1 or 2); -1 when it names no finger.
QUORL_PLUGIN_EXPORT int GetFingerFromIdcardFPData(int which, int* finger);
