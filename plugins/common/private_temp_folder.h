// A private folder (mode 0700) under $TMPDIR for files handed between a
// plug-in and its vendor library; it and everything in it go with the object.
#pragma once

#include <string>

namespace quorl::plugin {

class PrivateTempFolder {
 public:
  // Creates $TMPDIR/<prefix>-XXXXXX; path() is empty when that failed.
  explicit PrivateTempFolder(const std::string& prefix);
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;
  ~PrivateTempFolder();

  bool valid() const { return !m_path.empty(); }
  const std::string& path() const { return m_path; }
  // path() + "/" + name; empty when the folder could not be created.
  std::string filePath(const std::string& name) const;

 private:
  std::string m_path;
};

}  // namespace quorl::plugin
