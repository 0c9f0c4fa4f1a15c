// ReaderApi over the one reader instance. This reader has no credit-card
// number and no social-security card.
#include "cardreader_rf_impl.h"
#include "plugin_instance.h"
#include "reader_api.h"

using namespace quorl::plugin;

namespace {

// The exports take no handle, so they all share this one object and its reader.
PluginInstance<JXRreaderImpl> g_plugin;

}  // namespace

QUORL_PLUGIN_EXPORT int InitReader() { return g_plugin.init(); }

QUORL_PLUGIN_EXPORT int DeinitReader() { return g_plugin.deinit(); }

QUORL_PLUGIN_EXPORT int ReaderStart(ReaderEventCallback callback, void* user) {
  // The callback later runs on the reader's worker thread, with `user` handed back unchanged.
  return g_plugin.with([&](JXRreaderImpl& reader) { return reader.Start(callback, user); });
}

QUORL_PLUGIN_EXPORT int ReaderStop() {
  // ReaderStop leaves the device open, so ReaderStart may follow without another InitReader.
  return g_plugin.with([](JXRreaderImpl& reader) { return reader.Stop(); });
}

QUORL_PLUGIN_EXPORT int ReaderGetCpuId(char* buffer) {
  return g_plugin.with([&](JXRreaderImpl& reader) { return reader.GetCpuId(buffer); });
}

QUORL_PLUGIN_EXPORT int ReaderGetCpuCreditCardNumber(char*) {
  // The buffer is never written, and the lambda ignores the reader: even with one at hand the
  // answer is kFail.
  return g_plugin.with([](JXRreaderImpl&) { return kFail; });
}

QUORL_PLUGIN_EXPORT int ReaderGetM1Id(char* buffer) {
  return g_plugin.with([&](JXRreaderImpl& reader) { return reader.GetM1Id(buffer); });
}

QUORL_PLUGIN_EXPORT int ReaderGetMemoryId(char* buffer) {
  return g_plugin.with([&](JXRreaderImpl& reader) { return reader.GetMemoryId(buffer); });
}
