// A scratch home for one test: $XDG_CONFIG_HOME and $TMPDIR point into a
// temporary folder while the object lives, and the plug-in log written there
// can be read back.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace quorl::test {

class ScratchEnvironment {
 public:
  ScratchEnvironment();
  ~ScratchEnvironment();
  ScratchEnvironment(const ScratchEnvironment&) = delete;
  ScratchEnvironment& operator=(const ScratchEnvironment&) = delete;

  bool isValid() const { return m_root.isValid(); }
  QString root() const { return m_root.path(); }
  QString configFolder() const { return m_root.filePath(QStringLiteral("config")); }
  QString tempFolder() const { return m_root.filePath(QStringLiteral("tmp")); }

  // Everything the plug-ins wrote to the daily plug-in log so far.
  QByteArray pluginLog() const;
  // The log's lines as "[level] message", without time, process and thread.
  QStringList pluginLogMessages() const;
  // How many lines of the plug-in log have that level and hold `text` in their message.
  int pluginLogCount(int level, const QString& text) const;
  // Names of the entries in the temporary folder.
  QStringList tempEntries() const;

 private:
  QTemporaryDir m_root;
  QByteArray m_savedConfig;
  QByteArray m_savedTemp;
};

}  // namespace quorl::test
