// IdCardApi over the one ID card reader instance.
#include "id_card_api.h"
#include "idcard_quorl_impl.h"
#include "plugin_instance.h"

using namespace quorl::plugin;

namespace {

// The one instance behind the exports below; calls reach it through with(), while init() and
// deinit() manage it.
PluginInstance<JXRidcardImpl> g_plugin;

}  // namespace

QUORL_PLUGIN_EXPORT int InitIdCard() { return g_plugin.init(); }

QUORL_PLUGIN_EXPORT int DeinitIdCard() { return g_plugin.deinit(); }

QUORL_PLUGIN_EXPORT int DiscernIdCard(CardEventCallback callback, void* user) {
  // The callback is later fired from the discern thread, not from this call, so `user` must stay
  // valid until the discern is stopped.
  return g_plugin.with([&](JXRidcardImpl& impl) { return impl.Discern(callback, user); });
}

QUORL_PLUGIN_EXPORT int StopIdCardDiscern() {
  return g_plugin.with([](JXRidcardImpl& impl) { return impl.StopDiscern(); });
}

QUORL_PLUGIN_EXPORT int ReadIdCard() {
  // Reads once on the caller's own thread, without firing the callback.
  return g_plugin.with([](JXRidcardImpl& impl) { return impl.Read(); });
}

QUORL_PLUGIN_EXPORT int GetIdCardData(int index, char* buffer) {
  // Index runs from 1 to 15; another index gives 0, and a foreign card gives kFail.
  return g_plugin.with([&](JXRidcardImpl& impl) { return impl.getData(index, buffer); });
}

QUORL_PLUGIN_EXPORT HBITMAP GetIdCardPhoto() {
  // The fallback is spelled out because this export returns a bitmap handle, not a status.
  return g_plugin.with([](JXRidcardImpl& impl) { return impl.getPhoto(); }, HBITMAP{nullptr});
}

QUORL_PLUGIN_EXPORT int GetIdcardFPData(unsigned char* buffer, int* length) {
  return g_plugin.with([&](JXRidcardImpl& impl) { return impl.getFingerprintData(buffer, length); });
}

QUORL_PLUGIN_EXPORT int GetIdcardFPDataEx(int which, unsigned char* buffer, int* length) {
  return g_plugin.with([&](JXRidcardImpl& impl) { return impl.getFingerprintTemplate(which, buffer, length); });
}

QUORL_PLUGIN_EXPORT int GetFingerFromIdcardFPData(int which, int* finger) {
  return g_plugin.with([&](JXRidcardImpl& impl) { return impl.getFinger(which, finger); });
}
