// ScannerPollApi over the one port cell.
#include "barscanner_serial_impl.h"
#include "plugin_skeleton.h"
#include "scanner_poll_api.h"

namespace {

// The library's single ScannerPort: the port that openPort opens is the one enable, getData and
// closePort then use, so a host drives one scanner at a time.
quorl::plugin::PluginInstance<ScannerPort> g_plugin;

}  // namespace

QUORL_PLUGIN_EXPORT int InitScanner() { return g_plugin.init(); }

QUORL_PLUGIN_EXPORT int DeinitScanner() { return g_plugin.deinit(); }

QUORL_PLUGIN_EXPORT int openPort(int port) {
  return g_plugin.with([&](ScannerPort& cell) { return cell.openPort(port); });
}

QUORL_PLUGIN_EXPORT int closePort() {
  return g_plugin.with([](ScannerPort& cell) { return cell.closePort(); });
}

QUORL_PLUGIN_EXPORT int enable(int on) {
  return g_plugin.with([&](ScannerPort& cell) { return cell.enable(on); });
}

// The result tells only success or failure; the code itself travels through `buffer`.
QUORL_PLUGIN_EXPORT int getData(char* buffer) {
  return g_plugin.with([&](ScannerPort& cell) { return cell.getData(buffer); });
}
