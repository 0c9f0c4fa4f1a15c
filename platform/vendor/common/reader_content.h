#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QJsonObject;

namespace quorl::rig {
struct RigState;
}

// What lies on a vendor reader: the object of one stand-in library under the
// rig's "vendorReaders" (format in platform/README.md), as the rig in force
// holds it when the content is taken. A missing object is an empty reader.
namespace quorl::standin {

class ReaderContent {
 public:
  // `library`: the object's name, e.g. "rf668".
  explicit ReaderContent(const char* library);

  // Whether the key holds a value other than null.
  bool has(const std::string& key) const;
  // A text, or a number as its decimal text; none when missing or another kind.
  std::optional<std::string> text(const std::string& key) const;
  // A number, or a text holding a decimal number; none otherwise.
  std::optional<int> number(const std::string& key) const;
  // Bytes given as hex text; none when missing or not hex.
  std::optional<std::vector<unsigned char>> bytes(const std::string& key) const;
  // The compact JSON of a value, empty when missing: a change of it is a change on the reader.
  std::string identity(const std::string& key) const;
  // An object value as a content of its own; empty when missing or another kind.
  ReaderContent child(const std::string& key) const;
  std::vector<std::string> keys() const;
  // The same rig version gives the same pointer, so a stand-in may keep what it derived from a
  // content while it keeps that content (which keeps its rig, and so its pointer, alive).
  const void* rigVersion() const { return m_rig.get(); }

 private:
  ReaderContent(std::shared_ptr<const quorl::rig::RigState> rig, std::shared_ptr<const QJsonObject> object);

  std::shared_ptr<const quorl::rig::RigState> m_rig;
  std::shared_ptr<const QJsonObject> m_object;
};

}  // namespace quorl::standin
