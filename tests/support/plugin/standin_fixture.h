// What the tests of a plug-in over its vendor stand-in share: the plug-in and
// stand-in loaded once for the program, and for each test a scratch home, a
// rig that lays nothing on the reader and forces nothing, and an empty call
// trace. The test slots call it and keep their checks.
#pragma once

#include "plugin_library.h"
#include "plugin_with_standin.h"
#include "scratch_environment.h"
#include "test_rig.h"
#include "vendor_trace.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace quorl::test {

class StandinFixture {
 public:
  // `deinitEntry`: the plug-in's int() that ends one Init (0 while one was counted).
  StandinFixture(const QString& plugin, const QString& standinFile, const char* deinitEntry);

  // For initTestCase: false (see loadError()) when the plug-in or its stand-in did not load.
  bool load();
  QString loadError() const;
  // For cleanupTestCase: the plug-in, then the stand-in, which then traces the handles left open.
  void unload();

  // For init: a new scratch home, an empty rig, the trace emptied.
  void startTest();
  // For cleanup: ends every Init still counted.
  void deinitAll() const;
  // For cleanup, last: drops the scratch home.
  void finishTest();

  const PluginLibrary& plugin() const { return m_loaded->plugin(); }
  const PluginLibrary& standin() const { return m_loaded->standin(); }
  const ScratchEnvironment& scratch() const { return *m_scratch; }
  const VendorTrace& trace() const { return m_trace; }
  // Lays what a test needs on the reader and forces results on the stand-in's entry points.
  TestRig& rig() const { return *m_rig; }
  const char* deinitEntry() const { return m_deinitEntry.constData(); }

  // A copy of the plug-in alone in a program folder laid out below the scratch
  // home (copyPluginInto), with `vendorSource` beside it as its vendor library
  // (none when empty): the copy's path, or an empty text when the copy failed.
  QString copyWithVendor(const QString& vendorSource) const;
  // Puts the plug-in's own vendor library back beside that copy.
  bool restoreVendor() const;

 private:
  QString m_plugin;
  QString m_standinFile;
  QByteArray m_deinitEntry;
  std::unique_ptr<PluginWithStandin> m_loaded;
  std::unique_ptr<ScratchEnvironment> m_scratch;
  std::unique_ptr<TestRig> m_rig = std::make_unique<TestRig>();
  VendorTrace m_trace;
};

}  // namespace quorl::test
