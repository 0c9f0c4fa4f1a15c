// The multi-function card reader plug-in as a host loads it, over the SSSE32
// stand-in beside it, with a rig that lays nothing on the reader and forces
// nothing until a test asks it to, and the stand-in's call trace emptied.
#pragma once

#include "jx.h"
#include "plugin_library.h"
#include "test_rig.h"
#include "vendor_trace.h"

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

// The names the plug-in must export, and nothing else.
QStringList multiReaderExports();

class MultiReader {
 public:
  // Loads libcardreader_multi.so from `folder`; it loads the libSSSE32.so beside it.
  explicit MultiReader(const QString& folder = quorl::test::pluginFolder("cardreader_multi"));
  // Ends every Init* still counted, then unloads the plug-in.
  ~MultiReader();

  bool isLoaded() const;
  QString errorString() const;
  QString pluginPath() const { return m_plugin->path(); }

  const MultiReaderApi* operator->() const { return &m_api; }

  // Forces results on the stand-in's entry points.
  quorl::test::TestRig& rig() const { return *m_rig; }
  // Sets keys of the stand-in's reader (ssse32.h), keeping the others.
  void script(std::initializer_list<std::pair<const char*, QByteArray>> settings) const;
  // The stand-in's calls and error lines since this object was made.
  const quorl::test::VendorTrace& trace() const { return m_trace; }

 private:
  std::unique_ptr<quorl::test::PluginLibrary> m_plugin;
  MultiReaderApi m_api{};
  std::unique_ptr<quorl::test::TestRig> m_rig = std::make_unique<quorl::test::TestRig>();
  quorl::test::VendorTrace m_trace;
};
