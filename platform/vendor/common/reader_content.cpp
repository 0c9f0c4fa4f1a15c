/*
 * Reads one library's object out of the rig state and turns its JSON values into C++ ones. The
 * public constructor takes the current rig once and every getter works on that snapshot, so
 * several reads from one content agree with each other. A later rig change shows only in a newly
 * built content.
 */
#include "reader_content.h"

#include "hex_text.h"
#include "quorl/rig/Rig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorl::standin {

namespace {

QString keyText(const std::string& key) { return QString::fromStdString(key); }

}  // namespace

ReaderContent::ReaderContent(const char* library) : m_rig(quorl::rig::currentRig()) {
  m_object = std::make_shared<const QJsonObject>(m_rig->vendorReaders.value(QString::fromLatin1(library)));
}

ReaderContent::ReaderContent(std::shared_ptr<const quorl::rig::RigState> rig, std::shared_ptr<const QJsonObject> object)
    : m_rig(std::move(rig)), m_object(std::move(object)) { }

bool ReaderContent::has(const std::string& key) const {
  const QJsonValue value = m_object->value(keyText(key));
  return !value.isUndefined() && !value.isNull();
}

std::optional<std::string> ReaderContent::text(const std::string& key) const {
  const QJsonValue value = m_object->value(keyText(key));
  if (value.isString())
    return value.toString().toStdString();
  if (value.isDouble())
    return std::to_string(value.toInt());
  return std::nullopt;
}

// For a missing key toString gives an empty text, which toInt rejects, so the result is none and
// not 0. The text "12" gives 12.
std::optional<int> ReaderContent::number(const std::string& key) const {
  const QJsonValue value = m_object->value(keyText(key));
  if (value.isDouble())
    return value.toInt();
  bool ok = false;
  const int parsed = value.toString().toInt(&ok);
  return ok ? std::optional<int>(parsed) : std::nullopt;
}

std::optional<std::vector<unsigned char>> ReaderContent::bytes(const std::string& key) const {
  const QJsonValue value = m_object->value(keyText(key));
  if (!value.isString())
    return std::nullopt;
  return parseHex(value.toString().toStdString());
}

// A missing key gives an empty text but an explicit null gives "[null]", so the two differ.
std::string ReaderContent::identity(const std::string& key) const {
  const QJsonValue value = m_object->value(keyText(key));
  if (value.isUndefined())
    return {};
  // Wrapped in a list: a document holds an object or a list only.
  return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

ReaderContent ReaderContent::child(const std::string& key) const {
  // The child shares the parent's rig pointer, so rigVersion is the same for both.
  return ReaderContent(m_rig, std::make_shared<const QJsonObject>(m_object->value(keyText(key)).toObject()));
}

std::vector<std::string> ReaderContent::keys() const {
  std::vector<std::string> result;
  for (const QString& key : m_object->keys())
    result.push_back(key.toStdString());
  return result;
}

}  // namespace quorl::standin
