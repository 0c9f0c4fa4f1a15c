#pragma once

#include "sdtapi.h"
#include "wltrs.h"

// The reader interface and the photo decoder, called only through these tables
// of entry points resolved by name at run time.
struct SdtEntryPoints {
  decltype(&::SDT_OpenPort) SDT_OpenPort = nullptr;
  decltype(&::SDT_ClosePort) SDT_ClosePort = nullptr;
  decltype(&::SDT_GetSAMStatus) SDT_GetSAMStatus = nullptr;
  decltype(&::SDT_StartFindIDCard) SDT_StartFindIDCard = nullptr;
  decltype(&::SDT_SelectIDCard) SDT_SelectIDCard = nullptr;
  decltype(&::SDT_ReadBaseFPMsg) SDT_ReadBaseFPMsg = nullptr;
};

struct WltEntryPoints {
  decltype(&::GetBmp) GetBmp = nullptr;
};
