// BiokeyApi: the exports over the one fingerprint module instance.
#include "jxr_biokey_impl.h"

#include "plugin_instance.h"

using namespace quorl::plugin;

namespace {

PluginInstance<JXRbiokeyImpl> g_instance;

}  // namespace

QUORL_PLUGIN_EXPORT int InitBiokey() { return g_instance.init(); }

QUORL_PLUGIN_EXPORT int DeinitBiokey() { return g_instance.deinit(); }

QUORL_PLUGIN_EXPORT int GetBiokeyTemplate(CardEventCallback callback, void* user) {
  JXRbiokeyImpl* biokey = g_instance.get();
  return biokey ? biokey->GetTemplate(callback, user) : kFail;
}

QUORL_PLUGIN_EXPORT int StopGetBiokeyTemplate() {
  JXRbiokeyImpl* biokey = g_instance.get();
  return biokey ? biokey->StopGetTemplate() : kFail;
}

QUORL_PLUGIN_EXPORT int GetBiokeyTemplateData(unsigned char* buffer) {
  JXRbiokeyImpl* biokey = g_instance.get();
  return biokey ? biokey->GetTemplateData(buffer) : kFail;
}

QUORL_PLUGIN_EXPORT int GetBiokeyFeature(CardEventCallback callback, void* user) {
  JXRbiokeyImpl* biokey = g_instance.get();
  return biokey ? biokey->GetFeature(callback, user) : kFail;
}

QUORL_PLUGIN_EXPORT int StopGetBiokeyFeature() {
  JXRbiokeyImpl* biokey = g_instance.get();
  return biokey ? biokey->StopGetFeature() : kFail;
}

QUORL_PLUGIN_EXPORT int GetBiokeyFeatureData(unsigned char* buffer) {
  JXRbiokeyImpl* biokey = g_instance.get();
  return biokey ? biokey->GetFeatureData(buffer) : kFail;
}

QUORL_PLUGIN_EXPORT JxImage* GetBiokeyImage() {
  JXRbiokeyImpl* biokey = g_instance.get();
  return biokey ? biokey->GetImage() : nullptr;
}

QUORL_PLUGIN_EXPORT int BiokeyVerify() {
  JXRbiokeyImpl* biokey = g_instance.get();
  return biokey ? biokey->Verify() : kFail;
}
