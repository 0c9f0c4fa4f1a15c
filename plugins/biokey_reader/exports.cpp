// BiokeyApi over the one fingerprint module instance.
#include "biokey_api.h"
#include "biokey_reader_impl.h"
#include "plugin_instance.h"

using namespace quorl::plugin;

namespace {

// Exposes the fingerprint module as flat exported functions. g_plugin holds the single
// JXRbiokeyImpl, and init and deinit go straight to it. The other exports pass a lambda to
// g_plugin.with, which hands them the instance and gives back the method's own result. No state is
// kept here besides g_plugin.
PluginInstance<JXRbiokeyImpl> g_plugin;

}  // namespace

QUORL_PLUGIN_EXPORT int InitBiokey() { return g_plugin.init(); }

QUORL_PLUGIN_EXPORT int DeinitBiokey() { return g_plugin.deinit(); }

QUORL_PLUGIN_EXPORT int GetBiokeyTemplate(CardEventCallback callback, void* user) {
  return g_plugin.with([&](JXRbiokeyImpl& biokey) { return biokey.GetTemplate(callback, user); });
}

QUORL_PLUGIN_EXPORT int StopGetBiokeyTemplate() {
  return g_plugin.with([](JXRbiokeyImpl& biokey) { return biokey.StopGetTemplate(); });
}

QUORL_PLUGIN_EXPORT int GetBiokeyTemplateData(unsigned char* buffer) {
  return g_plugin.with([&](JXRbiokeyImpl& biokey) { return biokey.GetTemplateData(buffer); });
}

QUORL_PLUGIN_EXPORT int GetBiokeyFeature(CardEventCallback callback, void* user) {
  return g_plugin.with([&](JXRbiokeyImpl& biokey) { return biokey.GetFeature(callback, user); });
}

QUORL_PLUGIN_EXPORT int StopGetBiokeyFeature() {
  return g_plugin.with([](JXRbiokeyImpl& biokey) { return biokey.StopGetFeature(); });
}

QUORL_PLUGIN_EXPORT int GetBiokeyFeatureData(unsigned char* buffer) {
  return g_plugin.with([&](JXRbiokeyImpl& biokey) { return biokey.GetFeatureData(buffer); });
}

QUORL_PLUGIN_EXPORT JxImage* GetBiokeyImage() {
  // The lambda yields a JxImage pointer instead of an int status, so this call also passes a
  // nullptr of its own as second argument.
  return g_plugin.with([](JXRbiokeyImpl& biokey) { return biokey.GetImage(); }, nullptr);
}

QUORL_PLUGIN_EXPORT int BiokeyVerify() {
  return g_plugin.with([](JXRbiokeyImpl& biokey) { return biokey.Verify(); });
}
