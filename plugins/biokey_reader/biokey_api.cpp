// BiokeyApi: the exports over the one fingerprint module instance.
#include "jxr_biokey_impl.h"

#include "plugin_instance.h"

using namespace quorl::plugin;

namespace {

// The library's single JXRbiokeyImpl: template and feature capture share its module handle and its
// worker thread.
PluginInstance<JXRbiokeyImpl> g_instance;

}  // namespace

QUORL_PLUGIN_EXPORT int InitBiokey() { return g_instance.init(); }

QUORL_PLUGIN_EXPORT int DeinitBiokey() { return g_instance.deinit(); }

// Returns as soon as the capture is armed and the worker runs. The callback comes later, on the
// worker thread, once for each finished capture.
QUORL_PLUGIN_EXPORT int GetBiokeyTemplate(CardEventCallback callback, void* user) {
  return g_instance.with([&](JXRbiokeyImpl& biokey) { return biokey.GetTemplate(callback, user); });
}

QUORL_PLUGIN_EXPORT int StopGetBiokeyTemplate() {
  return g_instance.with([&](JXRbiokeyImpl& biokey) { return biokey.StopGetTemplate(); });
}

// A null `buffer` asks for the size to allocate, the image length plus one.
QUORL_PLUGIN_EXPORT int GetBiokeyTemplateData(unsigned char* buffer) {
  return g_instance.with([&](JXRbiokeyImpl& biokey) { return biokey.GetTemplateData(buffer); });
}

QUORL_PLUGIN_EXPORT int GetBiokeyFeature(CardEventCallback callback, void* user) {
  return g_instance.with([&](JXRbiokeyImpl& biokey) { return biokey.GetFeature(callback, user); });
}

QUORL_PLUGIN_EXPORT int StopGetBiokeyFeature() {
  return g_instance.with([&](JXRbiokeyImpl& biokey) { return biokey.StopGetFeature(); });
}

QUORL_PLUGIN_EXPORT int GetBiokeyFeatureData(unsigned char* buffer) {
  return g_instance.with([&](JXRbiokeyImpl& biokey) { return biokey.GetFeatureData(buffer); });
}

// Null when there is no new image, for instance because an earlier call already took it.
QUORL_PLUGIN_EXPORT JxImage* GetBiokeyImage() {
  return g_instance.with([&](JXRbiokeyImpl& biokey) { return biokey.GetImage(); }, nullptr);
}

// Success gives the match score itself, so 0 here means no likeness rather than kOk.
QUORL_PLUGIN_EXPORT int BiokeyVerify() {
  return g_instance.with([&](JXRbiokeyImpl& biokey) { return biokey.Verify(); });
}
