// The entry points of libSSSE32.so that the plug-in calls, resolved by name.
#pragma once

#include "ssse32.h"
#include "vendor_library.h"

// Every pointer is null until bind() fills it, so nothing here may be called before bind() has
// returned true, nor after the library is unloaded. decltype copies each signature from the vendor
// header, and the leading :: picks the global function rather than the member of the same name.
struct Ssse32EntryPoints {
  decltype(&::ICC_Reader_Open) ICC_Reader_Open = nullptr;
  decltype(&::ICC_Reader_Close) ICC_Reader_Close = nullptr;
  decltype(&::ICC_GetTimeOut) ICC_GetTimeOut = nullptr;
  decltype(&::ICC_Reader_pre_PowerOn) ICC_Reader_pre_PowerOn = nullptr;
  decltype(&::HD_GetCPUCardId) HD_GetCPUCardId = nullptr;
  decltype(&::HD_ICC_GetBankCardNo) HD_ICC_GetBankCardNo = nullptr;
  decltype(&::HD_ICC_ReadSNIndate) HD_ICC_ReadSNIndate = nullptr;
  decltype(&::HD_ICC_GetTxDetail) HD_ICC_GetTxDetail = nullptr;
  decltype(&::PICC_Reader_SetTypeA) PICC_Reader_SetTypeA = nullptr;
  decltype(&::PICC_Reader_Request) PICC_Reader_Request = nullptr;
  decltype(&::PICC_Reader_anticoll) PICC_Reader_anticoll = nullptr;
  decltype(&::PICC_Reader_Select) PICC_Reader_Select = nullptr;
  decltype(&::PICC_Reader_PowerOnTypeA) PICC_Reader_PowerOnTypeA = nullptr;
  decltype(&::HD_GetTypeACardId) HD_GetTypeACardId = nullptr;
  decltype(&::PICC_Reader_SSCardInfo1) PICC_Reader_SSCardInfo1 = nullptr;
  // Callers take only 0 as success here, whereas for PICC_Reader_ReadIDMsg any result that is not
  // negative counts as a read card.
  decltype(&::MagCardAllData) MagCardAllData = nullptr;
  decltype(&::HD_ICC_GetSZTNO) HD_ICC_GetSZTNO = nullptr;
  decltype(&::HD_ICC_GetSZTBalance) HD_ICC_GetSZTBalance = nullptr;
  decltype(&::HD_ICC_GetSZTRC) HD_ICC_GetSZTRC = nullptr;
  decltype(&::PICC_Reader_ReadIDMsg) PICC_Reader_ReadIDMsg = nullptr;

  // Binds every entry point; false when any is missing (see library.missing()).
  bool bind(quorl::plugin::VendorLibrary& library);
};
