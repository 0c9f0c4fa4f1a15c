// The exports of the multi-function card reader plug-in: four families over
// one instance, whose use count the four Init* and Deinit* names share.
#include "cardreader_multi_impl.h"
#include "id_card_api.h"
#include "magnetic_card_api.h"
#include "reader_api.h"
#include "shen_zhen_tong_api.h"

using namespace quorl::plugin;

namespace {

// Maps the flat exports of four card families onto one shared JXRreaderImpl. The Init* and Deinit*
// names all end in the two local helpers, which hand the logging create and destroy functions to
// g_plugin. Every other export goes through g_plugin.with, which supplies the instance to a lambda
// and returns what the lambda returns. Card data therefore lives in the instance and not here, and
// the families see the same reader, thread and stored values.
PluginInstance<JXRreaderImpl> g_plugin;

// Wraps creation so that its outcome is logged, and passes the result on unchanged for initWith to
// act on.
int CreateInstance() {
  const int result = g_plugin.create();
  logMethod(kLogInfo, "JXRreaderImpl::CreateInstance",
            result == kOk ? "CreateInstance Success" : "CreateInstance failed");
  return result;
}

int DeleteInstance() {
  const int result = g_plugin.destroy();
  logMethod(kLogInfo, "JXRreaderImpl::DeleteInstance",
            result == kOk ? "DeleteInstance Success" : "DeleteInstance failed");
  return result;
}

// CreateInstance is passed as a function and not called here, which leaves it to g_plugin to
// decide when an instance has to be made.
int init() { return g_plugin.initWith(CreateInstance); }
int deinit() { return g_plugin.deinitWith(DeleteInstance); }

}  // namespace

QUORL_PLUGIN_EXPORT int InitIdCard() { return init(); }
QUORL_PLUGIN_EXPORT int InitMagneticCard() { return init(); }
QUORL_PLUGIN_EXPORT int InitReader() { return init(); }
QUORL_PLUGIN_EXPORT int InitShenZhenTongCard() { return init(); }
QUORL_PLUGIN_EXPORT int DeinitIdCard() { return deinit(); }
QUORL_PLUGIN_EXPORT int DeinitMagneticCard() { return deinit(); }
QUORL_PLUGIN_EXPORT int DeinitReader() { return deinit(); }
QUORL_PLUGIN_EXPORT int DeinitShenZhenTongCard() { return deinit(); }

// IdCardApi (without the fingerprint functions).
QUORL_PLUGIN_EXPORT int DiscernIdCard(CardEventCallback callback, void* user) {
  // Capturing by reference is enough, because the lambda's result is returned from this call and
  // the parameters outlive it.
  return g_plugin.with([&](JXRreaderImpl& r) { return r.DiscernIdCard(callback, user); });
}
QUORL_PLUGIN_EXPORT int StopIdCardDiscern() {
  return g_plugin.with([](JXRreaderImpl& r) { return r.StopIdCardDiscern(); });
}
QUORL_PLUGIN_EXPORT int ReadIdCard() {
  // Runs on the host's thread, beside any polling in progress; the instance's device lock keeps
  // the two from overlapping in the SDK.
  return g_plugin.with([](JXRreaderImpl& r) { return r.ReadIdCard(); });
}
QUORL_PLUGIN_EXPORT HBITMAP GetIdCardPhoto() {
  // The typed null gives the second argument the same type as the lambda's result, HBITMAP, where
  // the other exports work with int.
  return g_plugin.with([](JXRreaderImpl& r) { return r.IdCardGetPhoto(); }, HBITMAP(nullptr));
}
QUORL_PLUGIN_EXPORT int GetIdCardData(int index, char* buffer) {
  return g_plugin.with([&](JXRreaderImpl& r) { return r.GetIdCardData(index, buffer); });
}

// ReaderApi.
QUORL_PLUGIN_EXPORT int ReaderStart(ReaderEventCallback callback, void* user) {
  return g_plugin.with([&](JXRreaderImpl& r) { return r.ReaderStart(callback, user); });
}
QUORL_PLUGIN_EXPORT int ReaderStop() {
  // Ends polling for this family only; the shared thread goes on while another family is still
  // active.
  return g_plugin.with([](JXRreaderImpl& r) { return r.ReaderStop(); });
}
QUORL_PLUGIN_EXPORT int ReaderGetCpuId(char* buffer) {
  return g_plugin.with([&](JXRreaderImpl& r) { return r.ReaderGetCpuId(buffer); });
}
QUORL_PLUGIN_EXPORT int ReaderGetCpuCreditCardNumber(char* buffer) {
  // Not a pure read: the method strips blanks from the stored number before copying it out, and
  // fails when nothing is left.
  return g_plugin.with([&](JXRreaderImpl& r) { return r.ReaderGetCpuCreditCardNumber(buffer); });
}
// This reader gives no memory-card id.
QUORL_PLUGIN_EXPORT int ReaderGetMemoryId(char*) {
  return g_plugin.with([](JXRreaderImpl&) { return kFail; });
}
QUORL_PLUGIN_EXPORT int ReaderGetSocialCardData(int index, char* buffer) {
  // Index 1 gives the name and index 2 the social card number; another index, or a value still
  // empty, gives kFail.
  return g_plugin.with([&](JXRreaderImpl& r) { return r.ReaderGetSocialCardData(index, buffer); });
}
QUORL_PLUGIN_EXPORT int CpuGetBankCardTrack(char* buffer) {
  return g_plugin.with([&](JXRreaderImpl& r) { return r.CpuGetBankCardTrack(buffer); });
}
QUORL_PLUGIN_EXPORT int CpuGetRecordNumber() {
  // Gives the size of the record list, which a contactless read replaces with a single entry
  // whenever it obtains the transaction detail.
  return g_plugin.with([](JXRreaderImpl& r) { return r.CpuGetRecordNumber(); });
}
QUORL_PLUGIN_EXPORT int CpuGetankCardRecord(int index, char* buffer) {
  return g_plugin.with([&](JXRreaderImpl& r) { return r.CpuGetBankCardRecord(index, buffer); });
}

// MagneticCardApi.
QUORL_PLUGIN_EXPORT int MagneticCardReaderStart(CardEventCallback callback, void* user) {
  return g_plugin.with([&](JXRreaderImpl& r) { return r.MagneticCardReaderStart(callback, user); });
}
QUORL_PLUGIN_EXPORT int MagneticCardReaderStop() {
  // Unlike the other family stops, this one also makes a time-out call to the SDK when it ends the
  // last active family.
  return g_plugin.with([](JXRreaderImpl& r) { return r.MagneticCardReaderStop(); });
}
QUORL_PLUGIN_EXPORT int MagneticCardGetData(int track, char* buffer) {
  return g_plugin.with([&](JXRreaderImpl& r) { return r.MagneticCardGetData(track, buffer); });
}
QUORL_PLUGIN_EXPORT int MagneticCardGetNumber(char* buffer) {
  return g_plugin.with([&](JXRreaderImpl& r) { return r.MagneticCardGetNumber(buffer); });
}

// ShenZhenTongApi.
QUORL_PLUGIN_EXPORT int StartShenZhenTongCard(CardEventCallback callback, void* user) {
  // Shares the polling thread with the other families, so it starts a thread only when none of
  // them is active.
  return g_plugin.with([&](JXRreaderImpl& r) { return r.StartShenZhenTongCard(callback, user); });
}
QUORL_PLUGIN_EXPORT int StopShenZhenTongCard() {
  return g_plugin.with([](JXRreaderImpl& r) { return r.StopShenZhenTongCard(); });
}
QUORL_PLUGIN_EXPORT int GetShenZhenTongNumber(char* number, char* balance) {
  return g_plugin.with([&](JXRreaderImpl& r) { return r.GetShenZhenTongNumber(number, balance); });
}
QUORL_PLUGIN_EXPORT int GetShenZhenTongCardRecordNumber() {
  return g_plugin.with([](JXRreaderImpl& r) { return r.GetShenZhenTongCardRecordNumber(); });
}
QUORL_PLUGIN_EXPORT int GetShenZhenTongCardRecord(int index, char* buffer) {
  return g_plugin.with([&](JXRreaderImpl& r) { return r.GetShenZhenTongCardRecord(index, buffer); });
}
