/*
 * Keeps the state that the tests of one plug-in share. load() must come before plugin(), standin()
 * or deinitAll(), and startTest() before scratch() or the copy calls, because the pointers behind
 * them are null until then.
 */
#include "standin_fixture.h"

#include "plugin_copy.h"

namespace quorl::test {

StandinFixture::StandinFixture(const QString& plugin, const QString& standinFile, const char* deinitEntry)
    : m_plugin(plugin), m_standinFile(standinFile), m_deinitEntry(deinitEntry) { }

bool StandinFixture::load() {
  m_loaded = std::make_unique<PluginWithStandin>(m_plugin, m_standinFile);
  return m_loaded->isLoaded();
}

QString StandinFixture::loadError() const { return m_loaded ? m_loaded->errorString() : QStringLiteral("not loaded"); }

void StandinFixture::unload() {
  if (m_loaded)
    m_loaded->unload();
}

void StandinFixture::startTest() {
  m_scratch = std::make_unique<ScratchEnvironment>();
  m_rig->clear();
  m_trace.clear();
}

void StandinFixture::deinitAll() const {
  const auto deinit = plugin().entry<int()>(m_deinitEntry.constData());
  // With two Inits counted the calls give 0, 0 and then a non-zero result, which ends the loop.
  while (deinit() == 0) { }
}

QString StandinFixture::copyWithVendor(const QString& vendorSource) const {
  return copyPluginWithVendor(scratch().root(), m_plugin, m_standinFile, vendorSource);
}

bool StandinFixture::restoreVendor() const { return restoreVendorInto(scratch().root(), m_plugin, m_standinFile); }

// Comes before the next startTest(): this destructor puts the saved variables back, which would
// undo those of a newer scratch home.
void StandinFixture::finishTest() { m_scratch.reset(); }

}  // namespace quorl::test
