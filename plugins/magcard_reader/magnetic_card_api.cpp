// MagneticCardApi: the exports over the one reader instance.
#include "jxr_magnetic_card_impl.h"

#include "plugin_instance.h"

using namespace quorl::plugin;

namespace {

PluginInstance<JXRMagneticCardImpl> g_instance;

}  // namespace

QUORL_PLUGIN_EXPORT int InitMagneticCard() { return g_instance.init(); }

QUORL_PLUGIN_EXPORT int DeinitMagneticCard() { return g_instance.deinit(); }

QUORL_PLUGIN_EXPORT int MagneticCardReaderStart(CardEventCallback callback, void* user) {
  JXRMagneticCardImpl* reader = g_instance.get();
  return reader ? reader->Start(callback, user) : kFail;
}

QUORL_PLUGIN_EXPORT int MagneticCardReaderStop() {
  JXRMagneticCardImpl* reader = g_instance.get();
  return reader ? reader->Stop() : kFail;
}

QUORL_PLUGIN_EXPORT int MagneticCardGetData(int track, char* buffer) {
  JXRMagneticCardImpl* reader = g_instance.get();
  return reader ? reader->GetData(track, buffer) : kFail;
}

QUORL_PLUGIN_EXPORT int MagneticCardGetNumber(char* buffer) {
  JXRMagneticCardImpl* reader = g_instance.get();
  return reader ? reader->GetNumber(buffer) : kFail;
}
