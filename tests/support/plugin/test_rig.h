// The rig of a plug-in test: while the object lives, QUORL_RIG names a file of
// its own temporary folder, so that a test forces results on vendor entry
// points through the rig's "fail" entries and lays what it needs on a vendor
// reader through its "vendorReaders" entry (platform/README.md). Each change
// writes a new file, which the stand-ins read at their next call. The folder
// lies in the temporary folder the test program started with, never in the
// scratch $TMPDIR of a test, whose entries tests count.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

namespace quorl::test {

class TestRig {
 public:
  TestRig();
  ~TestRig();
  TestRig(const TestRig&) = delete;
  TestRig& operator=(const TestRig&) = delete;

  // Calls of `function` answer `result` without doing their work: every call,
  // or only the first `calls` after this change (which starts the count of
  // every limited switch afresh).
  void fail(const QString& function, int result, int calls = -1);
  // What lies on the reader of one stand-in library ("sdtapi", "rf668", ...),
  // in that stand-in's keys; an empty object empties the reader.
  void setVendorReader(const QString& library, const QJsonObject& content);
  // One key of what lies on that reader; an undefined value removes the key.
  void setVendorReaderKey(const QString& library, const QString& key, const QJsonValue& value);
  // What this rig lays on that reader now (empty when nothing).
  QJsonObject vendorReader(const QString& library) const;
  // Every entry point works again; the vendor readers keep what lies on them.
  void clearFailures();
  // Every entry point works again and every vendor reader is empty.
  void clear();

 private:
  void write();

  QTemporaryDir m_folder;
  QJsonObject m_failures;
  QJsonObject m_vendorReaders;
  int m_version = 0;
};

}  // namespace quorl::test
