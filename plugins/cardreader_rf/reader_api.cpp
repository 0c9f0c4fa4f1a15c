// ReaderApi: the exports over the one reader instance. This reader has no
// credit-card number.
#include "jxr_reader_impl.h"

#include "plugin_instance.h"

using namespace quorl::plugin;

namespace {

// One object serves every host call, as the exported functions have no parameter that could choose
// between readers.
PluginInstance<JXRreaderImpl> g_instance;

}  // namespace

QUORL_PLUGIN_EXPORT int InitReader() { return g_instance.init(); }

QUORL_PLUGIN_EXPORT int DeinitReader() { return g_instance.deinit(); }

QUORL_PLUGIN_EXPORT int ReaderStart(ReaderEventCallback callback, void* user) {
  // with() returns the lambda's own result, so the lambda has finished by then and may capture the
  // parameters by reference.
  return g_instance.with([&](JXRreaderImpl& reader) { return reader.Start(callback, user); });
}

QUORL_PLUGIN_EXPORT int ReaderStop() {
  return g_instance.with([&](JXRreaderImpl& reader) { return reader.Stop(); });
}

QUORL_PLUGIN_EXPORT int ReaderGetCpuId(char* buffer) {
  return g_instance.with([&](JXRreaderImpl& reader) { return reader.GetCpuId(buffer); });
}

// Answers without going through g_instance, so the result is the same before and after InitReader,
// and the buffer stays untouched.
QUORL_PLUGIN_EXPORT int ReaderGetCpuCreditCardNumber(char*) { return kFail; }

QUORL_PLUGIN_EXPORT int ReaderGetM1Id(char* buffer) {
  return g_instance.with([&](JXRreaderImpl& reader) { return reader.GetM1Id(buffer); });
}

QUORL_PLUGIN_EXPORT int ReaderGetMemoryId(char* buffer) {
  return g_instance.with([&](JXRreaderImpl& reader) { return reader.GetMemoryId(buffer); });
}
