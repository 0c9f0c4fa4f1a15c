// MagneticCardApi: the exports over the one reader instance.
#include "jxr_magnetic_card_impl.h"

#include "plugin_instance.h"

using namespace quorl::plugin;

namespace {

// One reader serves the whole interface, so what a started reader collects is what the later
// getter calls see.
PluginInstance<JXRMagneticCardImpl> g_instance;

}  // namespace

QUORL_PLUGIN_EXPORT int InitMagneticCard() { return g_instance.init(); }

QUORL_PLUGIN_EXPORT int DeinitMagneticCard() { return g_instance.deinit(); }

QUORL_PLUGIN_EXPORT int MagneticCardReaderStart(CardEventCallback callback, void* user) {
  // The lambda refers to this call's own parameters and must not be kept beyond it.
  return g_instance.with([&](JXRMagneticCardImpl& reader) { return reader.Start(callback, user); });
}

QUORL_PLUGIN_EXPORT int MagneticCardReaderStop() {
  return g_instance.with([&](JXRMagneticCardImpl& reader) { return reader.Stop(); });
}

QUORL_PLUGIN_EXPORT int MagneticCardGetData(int track, char* buffer) {
  // No buffer size is passed along, so the caller has to provide enough room for the text.
  return g_instance.with([&](JXRMagneticCardImpl& reader) { return reader.GetData(track, buffer); });
}

QUORL_PLUGIN_EXPORT int MagneticCardGetNumber(char* buffer) {
  // There is no track argument: which track supplies the number is the reader's decision.
  return g_instance.with([&](JXRMagneticCardImpl& reader) { return reader.GetNumber(buffer); });
}
