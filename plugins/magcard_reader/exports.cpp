// MagneticCardApi over the one reader instance.
#include "magcard_reader_impl.h"
#include "magnetic_card_api.h"
#include "plugin_instance.h"

using namespace quorl::plugin;

namespace {

// The exports below all go through this object, so the host's calls meet the same reader and the
// same stored tracks.
PluginInstance<JXRMagneticCardImpl> g_plugin;

}  // namespace

QUORL_PLUGIN_EXPORT int InitMagneticCard() { return g_plugin.init(); }

QUORL_PLUGIN_EXPORT int DeinitMagneticCard() { return g_plugin.deinit(); }

QUORL_PLUGIN_EXPORT int MagneticCardReaderStart(CardEventCallback callback, void* user) {
  // The arguments are captured by reference, so the lambda must run before this call returns.
  return g_plugin.with([&](JXRMagneticCardImpl& reader) { return reader.Start(callback, user); });
}

QUORL_PLUGIN_EXPORT int MagneticCardReaderStop() {
  return g_plugin.with([](JXRMagneticCardImpl& reader) { return reader.Stop(); });
}

QUORL_PLUGIN_EXPORT int MagneticCardGetData(int track, char* buffer) {
  // The track index is not tested here; GetData itself refuses values outside 0 to 2.
  return g_plugin.with([&](JXRMagneticCardImpl& reader) { return reader.GetData(track, buffer); });
}

QUORL_PLUGIN_EXPORT int MagneticCardGetNumber(char* buffer) {
  // Fails when the stored tracks hold no number.
  return g_plugin.with([&](JXRMagneticCardImpl& reader) { return reader.GetNumber(buffer); });
}
