// The call trace that the vendor stand-ins append to the file named by
// QUORL_TRACE: one line per call, "<library> <function>(<arguments>) = <result> ...",
// and "<library> ERROR <text>" for a handle misused or left open.
#pragma once

#include <QString>
#include <QStringList>

namespace quorl::test {

class VendorTrace {
 public:
  // The file named by QUORL_TRACE when the test program started.
  VendorTrace();

  bool isValid() const { return !m_path.isEmpty(); }
  void clear() const;
  // Every call line of `library` ("libRF668_DLL.so"), without the library name.
  QStringList calls(const QString& library) const;
  // The call lines of one entry point.
  QStringList calls(const QString& library, const QString& function) const;
  int count(const QString& library, const QString& function) const;
  // Error lines of every stand-in.
  QStringList errors() const;

 private:
  QStringList lines() const;

  QString m_path;
};

}  // namespace quorl::test
