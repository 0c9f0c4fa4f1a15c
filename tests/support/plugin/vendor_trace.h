// The call trace that the stand-ins append to the file named by QUORL_TRACE,
// in the rig's format (platform/README.md): "<time> t<thread> <call>" with the
// call "<function>(<arguments>) = <result> ...", and "ERROR <what>: <detail>"
// for a handle misused or left open.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quorl::test {

class VendorTrace {
 public:
  // The file named by QUORL_TRACE when the test program started.
  VendorTrace();

  bool isValid() const { return !m_path.isEmpty(); }
  void clear() const;
  // Every call line, without time and thread.
  QStringList calls() const;
  // The call lines of one entry point.
  QStringList calls(const QString& function) const;
  int count(const QString& function) const;
  // The kernel's ids of the threads that made the calls of one entry point, in order.
  QList<long> threads(const QString& function) const;
  // Error lines, without time and thread.
  QStringList errors() const;

 private:
  // Every line as written: "hh:mm:ss.zzz t<thread> <entry>".
  QStringList lines() const;
  // Every line without time and thread.
  QStringList entries() const;

  QString m_path;
};

}  // namespace quorl::test
