// ReaderApi: a reader of CPU, M1, memory and social-security cards, watched
// by the plug-in's worker, which reports each card through ReaderEventCallback
// (event, sub). Each plug-in exports the part its reader serves (see its map).
// Results are 0 or -1; text getters give the length + 1 (also for a null buffer).
#pragma once

#include "plugin_api.h"

QUORL_PLUGIN_EXPORT int InitReader();
QUORL_PLUGIN_EXPORT int DeinitReader();
QUORL_PLUGIN_EXPORT int ReaderStart(ReaderEventCallback callback, void* user);
QUORL_PLUGIN_EXPORT int ReaderStop();
QUORL_PLUGIN_EXPORT int ReaderGetCpuId(char* buffer);
QUORL_PLUGIN_EXPORT int ReaderGetCpuCreditCardNumber(char* buffer);
QUORL_PLUGIN_EXPORT int ReaderGetM1Id(char* buffer);
QUORL_PLUGIN_EXPORT int ReaderGetMemoryId(char* buffer);
QUORL_PLUGIN_EXPORT int ReaderGetSocialCardData(int index, char* buffer);
QUORL_PLUGIN_EXPORT int CpuGetBankCardTrack(char* buffer);
QUORL_PLUGIN_EXPORT int CpuGetRecordNumber();
// The name is misspelt; hosts call it by that name.
QUORL_PLUGIN_EXPORT int CpuGetankCardRecord(int index, char* buffer);
