// The base of a Qt Test class for a plug-in over its vendor stand-in. It owns
// the life-cycle slots: the plug-in and stand-in loaded once for the program;
// for each test a scratch home, an empty rig and an empty trace before,
// and after it every Init ended and no trace error left. A test class adds its
// own steps through the hooks.
#pragma once

#include "standin_fixture.h"

#include <QObject>
#include <QString>

#include <cstring>

namespace quorl::test {

class StandinPluginTest : public QObject {
  Q_OBJECT

 protected:
  // As StandinFixture's constructor.
  StandinPluginTest(const QString& plugin, const QString& standinFile, const char* deinitEntry);

  const StandinFixture& fixture() const { return m_fixture; }

  // After the rig was emptied, before each test.
  virtual void prepareTest() { }
  // After each test, before the plug-in's Inits are ended.
  virtual void beforeDeinit() { }
  // After each test, once the Inits are ended and the trace is checked.
  virtual void checkAfterTest() { }

  // A copy of the plug-in with `vendorSource` beside it as its vendor library
  // (none when empty): `initEntry` fails and logs `logLine`, and the deinit
  // entry and `getterEntry` (an int(char*) export) find no instance. With the
  // plug-in's own library back beside the copy, the next Init works.
  void checkNextInitRecovers(const QString& vendorSource, const QString& logLine, const char* initEntry,
                             const char* getterEntry) const;

  // What a text getter copies into a buffer filled with 'x' (so that a missing
  // terminator shows); a null text when the getter gives -1.
  template <class Getter>
  static QString filledText(Getter getter) {
    char buffer[1024];
    std::memset(buffer, 'x', sizeof buffer);
    return getter(buffer) < 0 ? QString() : QString::fromLatin1(buffer);
  }

 private slots:
  void initTestCase();
  // Unloading the stand-in reports every handle the plug-in left open.
  void cleanupTestCase();
  void init();
  void cleanup();

 private:
  StandinFixture m_fixture;
};

}  // namespace quorl::test
