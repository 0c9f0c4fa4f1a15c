// What every reader plug-in shares with its host: the export marker, the two
// callback types, the event codes and the result values.
#pragma once

// Marks an exported family function. Everything else in a plug-in is hidden,
// and the plug-in's version script lists exactly these names.
#define QUORL_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {
// Called on the plug-in's worker thread; `user` comes back as the host gave it.
typedef void (*CardEventCallback)(int event, void* user);
typedef void (*ReaderEventCallback)(int type, int sub, void* user);
}

namespace quorl::plugin {

constexpr int kOk = 0;
constexpr int kFail = -1;

// Event codes (first callback argument). A number means different things in
// different families; a host knows which family it started.
constexpr int kEventMagneticCard = 0;
constexpr int kEventScanData = 0;
constexpr int kEventIdCard = 1;
constexpr int kEventM1Card = 2;
constexpr int kEventMemoryCard = 3;
constexpr int kEventCpuCard = 4;
constexpr int kEventBiokeyTemplate = 4;
constexpr int kEventSocialCard = 5;
constexpr int kEventShenZhenTong = 7;
constexpr int kEventBiokeyFeature = 8;

// `sub` of kEventCpuCard.
constexpr int kCpuContact = 0;
constexpr int kCpuContactless = 1;

}  // namespace quorl::plugin
