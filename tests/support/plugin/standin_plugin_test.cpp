#include "standin_plugin_test.h"

#include <QtTest>

namespace quorl::test {

StandinPluginTest::StandinPluginTest(const QString& plugin, const QString& standinFile, const char* resetEntry,
                                     const char* deinitEntry)
    : m_fixture(plugin, standinFile, resetEntry, deinitEntry) { }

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
  QCOMPARE(m_fixture.trace().errors(), QStringList());
  checkAfterTest();
  m_fixture.finishTest();
}

}  // namespace quorl::test
