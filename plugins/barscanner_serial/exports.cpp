// ScannerPollApi over the one port cell.
#include "plugin_skeleton.h"
#include "scanner_poll_api.h"
#include "scanner_port.h"

using quorl::plugin::kFail;

namespace {

quorl::plugin::PluginInstance<ScannerPort> g_plugin;

}  // namespace

QUORL_PLUGIN_EXPORT int InitScanner() { return g_plugin.init(); }

QUORL_PLUGIN_EXPORT int DeinitScanner() { return g_plugin.deinit(); }

QUORL_PLUGIN_EXPORT int openPort(int port) {
  ScannerPort* cell = g_plugin.get();
  return cell ? cell->openPort(port) : kFail;
}

QUORL_PLUGIN_EXPORT int closePort() {
  ScannerPort* cell = g_plugin.get();
  return cell ? cell->closePort() : kFail;
}

QUORL_PLUGIN_EXPORT int enable(int on) {
  ScannerPort* cell = g_plugin.get();
  return cell ? cell->enable(on) : kFail;
}

QUORL_PLUGIN_EXPORT int getData(char* buffer) {
  ScannerPort* cell = g_plugin.get();
  return cell ? cell->getData(buffer) : kFail;
}
