// BiokeyApi: a fingerprint module. One capture thread takes templates
// (kEventBiokeyTemplate), features (kEventBiokeyFeature) or both; the data
// getters give the length + 1 for a null buffer and 0 after copying.
#pragma once

#include "jx.h"
#include "plugin_api.h"

QUORL_PLUGIN_EXPORT int InitBiokey();
QUORL_PLUGIN_EXPORT int DeinitBiokey();
QUORL_PLUGIN_EXPORT int GetBiokeyTemplate(CardEventCallback callback, void* user);
QUORL_PLUGIN_EXPORT int StopGetBiokeyTemplate();
QUORL_PLUGIN_EXPORT int GetBiokeyTemplateData(unsigned char* buffer);
QUORL_PLUGIN_EXPORT int GetBiokeyFeature(CardEventCallback callback, void* user);
QUORL_PLUGIN_EXPORT int StopGetBiokeyFeature();
QUORL_PLUGIN_EXPORT int GetBiokeyFeatureData(unsigned char* buffer);
// The last finger image, the caller's to free; null when there is none.
QUORL_PLUGIN_EXPORT JxImage* GetBiokeyImage();
// The module's match score of the last template against the last feature.
QUORL_PLUGIN_EXPORT int BiokeyVerify();
