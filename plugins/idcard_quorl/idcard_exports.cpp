/*
 * Exposes the ID card reader as plain exported functions that return a status, a length or a
 * bitmap handle. Calls on the reader pass through withInstance(), which reaches the shared
 * instance and turns a standard exception into the fallback value. Init and deinit use guarded()
 * directly, since they act on the holder and not on the reader.
 */
#include <exception>

#include "idcard_api.h"
#include "jxr_idcard_impl.h"
#include "plugin_instance.h"

namespace {

quorl::plugin::PluginInstance<JXRidcardImpl> g_plugin;

// Runs `call`; an exception never crosses into the host, it gives `fallback`.
template <class Call, class Result>
Result guarded(Call call, Result fallback) {
  try {
    return call();
  } catch (const std::exception&) {
    return fallback;
  }
}

// Runs `call` on the instance, or gives `fallback` when there is none.
template <class Call, class Result>
Result withInstance(Call call, Result fallback) {
  // The same fallback serves both cases, so a caller cannot tell a missing instance from an
  // exception.
  return guarded([&] { return g_plugin.with(call, fallback); }, fallback);
}

}  // namespace

QUORL_PLUGIN_EXPORT int InitIdCard() {
  return guarded([] { return g_plugin.init(); }, quorl::plugin::kFail);
}

QUORL_PLUGIN_EXPORT int DeinitIdCard() {
  return guarded([] { return g_plugin.deinit(); }, quorl::plugin::kFail);
}

QUORL_PLUGIN_EXPORT int DiscernIdCard(CardEventCallback callback, void* user) {
  // Gives kFail while an earlier discern is still running; stop that one first.
  return withInstance([&](JXRidcardImpl& impl) { return impl.Discern(callback, user); }, quorl::plugin::kFail);
}

QUORL_PLUGIN_EXPORT int StopIdCardDiscern() {
  return withInstance([](JXRidcardImpl& impl) { return impl.StopDiscern(); }, quorl::plugin::kFail);
}

QUORL_PLUGIN_EXPORT int ReadIdCard() {
  return withInstance([](JXRidcardImpl& impl) { return impl.Read(); }, quorl::plugin::kFail);
}

QUORL_PLUGIN_EXPORT int GetIdCardData(int index, char* buffer) {
  return withInstance([&](JXRidcardImpl& impl) { return impl.getData(index, buffer); }, quorl::plugin::kFail);
}

QUORL_PLUGIN_EXPORT HBITMAP GetIdCardPhoto() {
  // The typed null matters: a bare nullptr would make Result std::nullptr_t, to which a bitmap
  // handle does not convert.
  return withInstance([](JXRidcardImpl& impl) { return impl.getPhoto(); }, HBITMAP{nullptr});
}

QUORL_PLUGIN_EXPORT int GetIdcardFPData(unsigned char* buffer, int* length) {
  // A null buffer is accepted, so the host can ask for the length first and fetch the data in a
  // second call.
  return withInstance([&](JXRidcardImpl& impl) { return impl.getFingerprintData(buffer, length); },
                      quorl::plugin::kFail);
}

QUORL_PLUGIN_EXPORT int GetIdcardFPDataEx(int which, unsigned char* buffer, int* length) {
  return withInstance([&](JXRidcardImpl& impl) { return impl.getFingerprintTemplate(which, buffer, length); },
                      quorl::plugin::kFail);
}

QUORL_PLUGIN_EXPORT int GetFingerFromIdcardFPData(int which, int* finger) {
  // `which` is 1 or 2, the same numbering as for the templates.
  return withInstance([&](JXRidcardImpl& impl) { return impl.getFinger(which, finger); }, quorl::plugin::kFail);
}
