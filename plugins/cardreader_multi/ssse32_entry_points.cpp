/*
 * Looks up each vendor function by name in the given library and stores its address in the member
 * of the same name, so a new entry point needs both a member in the struct and a line here.
 */
#include "ssse32_entry_points.h"

bool Ssse32EntryPoints::bind(quorl::plugin::VendorLibrary& library) {
  QUORL_BIND(library, *this, ICC_Reader_Open);
  QUORL_BIND(library, *this, ICC_Reader_Close);
  QUORL_BIND(library, *this, ICC_GetTimeOut);
  QUORL_BIND(library, *this, ICC_Reader_pre_PowerOn);
  QUORL_BIND(library, *this, HD_GetCPUCardId);
  QUORL_BIND(library, *this, HD_ICC_GetBankCardNo);
  QUORL_BIND(library, *this, HD_ICC_ReadSNIndate);
  QUORL_BIND(library, *this, HD_ICC_GetTxDetail);
  QUORL_BIND(library, *this, PICC_Reader_SetTypeA);
  QUORL_BIND(library, *this, PICC_Reader_Request);
  QUORL_BIND(library, *this, PICC_Reader_anticoll);
  QUORL_BIND(library, *this, PICC_Reader_Select);
  QUORL_BIND(library, *this, PICC_Reader_PowerOnTypeA);
  QUORL_BIND(library, *this, HD_GetTypeACardId);
  QUORL_BIND(library, *this, PICC_Reader_SSCardInfo1);
  QUORL_BIND(library, *this, MagCardAllData);
  QUORL_BIND(library, *this, HD_ICC_GetSZTNO);
  QUORL_BIND(library, *this, HD_ICC_GetSZTBalance);
  QUORL_BIND(library, *this, HD_ICC_GetSZTRC);
  QUORL_BIND(library, *this, PICC_Reader_ReadIDMsg);
  // The lookups run without a check between them; this single result covers them all, and after
  // false some members may still be null.
  return library.allBound();
}
