// ReaderApi: the exports over the one reader instance. This reader has no
// credit-card number.
#include "jxr_reader_impl.h"

#include "plugin_instance.h"

using namespace quorl::plugin;

namespace {

PluginInstance<JXRreaderImpl> g_instance;

}  // namespace

QUORL_PLUGIN_EXPORT int InitReader() { return g_instance.init(); }

QUORL_PLUGIN_EXPORT int DeinitReader() { return g_instance.deinit(); }

QUORL_PLUGIN_EXPORT int ReaderStart(ReaderEventCallback callback, void* user) {
  JXRreaderImpl* reader = g_instance.get();
  return reader ? reader->Start(callback, user) : kFail;
}

QUORL_PLUGIN_EXPORT int ReaderStop() {
  JXRreaderImpl* reader = g_instance.get();
  return reader ? reader->Stop() : kFail;
}

QUORL_PLUGIN_EXPORT int ReaderGetCpuId(char* buffer) {
  JXRreaderImpl* reader = g_instance.get();
  return reader ? reader->GetCpuId(buffer) : kFail;
}

QUORL_PLUGIN_EXPORT int ReaderGetCpuCreditCardNumber(char*) { return kFail; }

QUORL_PLUGIN_EXPORT int ReaderGetM1Id(char* buffer) {
  JXRreaderImpl* reader = g_instance.get();
  return reader ? reader->GetM1Id(buffer) : kFail;
}

QUORL_PLUGIN_EXPORT int ReaderGetMemoryId(char* buffer) {
  JXRreaderImpl* reader = g_instance.get();
  return reader ? reader->GetMemoryId(buffer) : kFail;
}
