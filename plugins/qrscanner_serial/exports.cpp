// ScannerCallbackApi over the one instance of JXRreaderImpl.
#include "reader_impl.h"
#include "scanner_callback_api.h"

using quorl::plugin::kFail;

namespace {

quorl::plugin::PluginInstance<JXRreaderImpl> g_plugin;

}  // namespace

QUORL_PLUGIN_EXPORT int InitScanner() { return g_plugin.init(); }

QUORL_PLUGIN_EXPORT int DeinitScanner() { return g_plugin.deinit(); }

QUORL_PLUGIN_EXPORT int ScannerStart(CardEventCallback callback, void* user) {
  JXRreaderImpl* impl = g_plugin.get();
  return impl ? impl->start(callback, user) : kFail;
}

QUORL_PLUGIN_EXPORT int ScannerStop() {
  JXRreaderImpl* impl = g_plugin.get();
  return impl ? impl->stop() : kFail;
}

QUORL_PLUGIN_EXPORT int ScannerGetData(char* buffer) {
  JXRreaderImpl* impl = g_plugin.get();
  return impl ? impl->getData(buffer) : kFail;
}

QUORL_PLUGIN_EXPORT int Scannerlamp(bool on) {
  JXRreaderImpl* impl = g_plugin.get();
  return impl ? impl->lamp(on) : kFail;
}

QUORL_PLUGIN_EXPORT int Scannersound(bool on) {
  JXRreaderImpl* impl = g_plugin.get();
  return impl ? impl->sound(on) : kFail;
}
