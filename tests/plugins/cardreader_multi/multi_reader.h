// The multi-function card reader plug-in as a host loads it, with the
// simulation controls of the SSSE32 stand-in beside it and a rig that forces
// nothing until a test asks it to.
#pragma once

#include "jx.h"
#include "plugin_library.h"
#include "test_rig.h"

#include <QStringList>

#include <memory>
#include <utility>

extern "C" {
typedef void (*CardEventCallback)(int event, void* user);
typedef void (*ReaderEventCallback)(int type, int sub, void* user);
}

struct MultiReaderApi {
  int (*InitIdCard)();
  int (*InitMagneticCard)();
  int (*InitReader)();
  int (*InitShenZhenTongCard)();
  int (*DeinitIdCard)();
  int (*DeinitMagneticCard)();
  int (*DeinitReader)();
  int (*DeinitShenZhenTongCard)();
  int (*DiscernIdCard)(CardEventCallback, void*);
  int (*StopIdCardDiscern)();
  int (*ReadIdCard)();
  HBITMAP (*GetIdCardPhoto)();
  int (*GetIdCardData)(int, char*);
  int (*ReaderStart)(ReaderEventCallback, void*);
  int (*ReaderStop)();
  int (*ReaderGetCpuId)(char*);
  int (*ReaderGetCpuCreditCardNumber)(char*);
  int (*ReaderGetMemoryId)(char*);
  int (*ReaderGetSocialCardData)(int, char*);
  int (*CpuGetBankCardTrack)(char*);
  int (*CpuGetRecordNumber)();
  int (*CpuGetankCardRecord)(int, char*);
  int (*MagneticCardReaderStart)(CardEventCallback, void*);
  int (*MagneticCardReaderStop)();
  int (*MagneticCardGetData)(int, char*);
  int (*MagneticCardGetNumber)(char*);
  int (*StartShenZhenTongCard)(CardEventCallback, void*);
  int (*StopShenZhenTongCard)();
  int (*GetShenZhenTongNumber)(char*, char*);
  int (*GetShenZhenTongCardRecordNumber)();
  int (*GetShenZhenTongCardRecord)(int, char*);
};

struct Ssse32Sim {
  void (*reset)();
  int (*set)(const char*, const char*);
  int (*callCount)(const char*);
  int (*callLog)(char*, int);
  int (*closedHandleCalls)();
  int (*concurrentCalls)();
  int (*openHandles)();
};

// The names the plug-in must export, and nothing else.
QStringList multiReaderExports();

class MultiReader {
 public:
  // Loads libSSSE32.so (when there) and libcardreader_multi.so from `folder`.
  explicit MultiReader(const QString& folder = quorl::test::pluginFolder("cardreader_multi"));
  // Ends every Init* still counted, then unloads the plug-in before the stand-in.
  ~MultiReader();

  bool isLoaded() const;
  bool hasSimulation() const { return m_sim.reset != nullptr; }
  QString errorString() const;
  QString pluginPath() const { return m_plugin->path(); }

  const MultiReaderApi* operator->() const { return &m_api; }
  const Ssse32Sim& sim() const { return m_sim; }

  // Forces results on the stand-in's entry points.
  quorl::test::TestRig& rig() const { return *m_rig; }
  // Sets each key of the simulated reader; false when one is refused.
  bool script(std::initializer_list<std::pair<const char*, QByteArray>> settings) const;
  // The stand-in's call log, one "name(arguments)@thread id" per line.
  QStringList callLog() const;
  // Kernel thread ids of the calls of one entry point.
  QList<long> callThreads(const QString& name) const;

 private:
  std::unique_ptr<quorl::test::PluginLibrary> m_simLibrary;
  std::unique_ptr<quorl::test::PluginLibrary> m_plugin;
  MultiReaderApi m_api{};
  Ssse32Sim m_sim{};
  std::unique_ptr<quorl::test::TestRig> m_rig = std::make_unique<quorl::test::TestRig>();
};
