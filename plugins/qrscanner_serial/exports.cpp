// ScannerCallbackApi over the one instance of JXRreaderImpl.
#include "qrscanner_serial_impl.h"
#include "scanner_callback_api.h"

namespace {

// Holds the port, the worker and the last scan together, so lamp and sound commands go out on the
// port that the search in Init left open.
quorl::plugin::PluginInstance<JXRreaderImpl> g_plugin;

}  // namespace

QUORL_PLUGIN_EXPORT int InitScanner() { return g_plugin.init(); }

QUORL_PLUGIN_EXPORT int DeinitScanner() { return g_plugin.deinit(); }

QUORL_PLUGIN_EXPORT int ScannerStart(CardEventCallback callback, void* user) {
  // Fails while a worker is running, so a new callback needs a ScannerStop first.
  return g_plugin.with([&](JXRreaderImpl& impl) { return impl.start(callback, user); });
}

QUORL_PLUGIN_EXPORT int ScannerStop() {
  // The last scan outlives the stop.
  return g_plugin.with([](JXRreaderImpl& impl) { return impl.stop(); });
}

QUORL_PLUGIN_EXPORT int ScannerGetData(char* buffer) {
  // Repeated calls return the same scan until another arrives.
  return g_plugin.with([&](JXRreaderImpl& impl) { return impl.getData(buffer); });
}

QUORL_PLUGIN_EXPORT int Scannerlamp(bool on) {
  return g_plugin.with([&](JXRreaderImpl& impl) { return impl.lamp(on); });
}

QUORL_PLUGIN_EXPORT int Scannersound(bool on) {
  return g_plugin.with([&](JXRreaderImpl& impl) { return impl.sound(on); });
}
