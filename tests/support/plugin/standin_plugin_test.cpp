/*
 * Runs the fixture through Qt Test's slots: initTestCase() once, init() and cleanup() around each
 * test, cleanupTestCase() at the end. Trace errors are checked after each test and again once the
 * libraries are unloaded. Derived classes hook in between these steps.
 */
#include "standin_plugin_test.h"

#include <QtTest>

namespace quorl::test {

StandinPluginTest::StandinPluginTest(const QString& plugin, const QString& standinFile, const char* deinitEntry)
    : m_fixture(plugin, standinFile, deinitEntry) { }

void StandinPluginTest::checkNextInitRecovers(const QString& vendorSource, const QString& logLine,
                                              const char* initEntry, const char* getterEntry) const {
  const QString copyPath = m_fixture.copyWithVendor(vendorSource);
  QVERIFY(!copyPath.isEmpty());
  PluginLibrary copy(copyPath);
  QVERIFY2(copy.isLoaded(), qPrintable(copy.errorString()));
  const auto init = copy.entry<int()>(initEntry);
  const auto deinit = copy.entry<int()>(m_fixture.deinitEntry());

  // A failed Init must count nothing: were one counted, the deinit call would give 0 instead of
  // -1.
  QCOMPARE(init(), -1);
  QCOMPARE(deinit(), -1);
  QCOMPARE(copy.entry<int(char*)>(getterEntry)(nullptr), -1);
  QVERIFY2(m_fixture.scratch().pluginLogMessages().contains(logLine),
           qPrintable(m_fixture.scratch().pluginLogMessages().join('\n')));

  QVERIFY(m_fixture.restoreVendor());
  // The same loaded copy is used again, which shows that the failed attempt does not block a later
  // one.
  QCOMPARE(init(), 0);
  QCOMPARE(deinit(), 0);
}

void StandinPluginTest::initTestCase() {
  QVERIFY2(m_fixture.trace().isValid(), "QUORL_TRACE is not set");
  QVERIFY2(m_fixture.load(), qPrintable(m_fixture.loadError()));
}

void StandinPluginTest::cleanupTestCase() {
  m_fixture.unload();
  QCOMPARE(m_fixture.trace().errors(), QStringList());
}

void StandinPluginTest::init() {
  m_fixture.startTest();
  prepareTest();
}

void StandinPluginTest::cleanup() {
  beforeDeinit();
  m_fixture.deinitAll();
  // Checked after the Inits have ended, so errors traced while ending them count too.
  QCOMPARE(m_fixture.trace().errors(), QStringList());
  checkAfterTest();
  m_fixture.finishTest();
}

}  // namespace quorl::test
