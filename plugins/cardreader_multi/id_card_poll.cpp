// IdCardApi of the multi-function reader: one ID card read (polled, or once
// on the caller's thread), the nine card fields by index, and the photo.
#include "cardreader_multi_impl.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

using namespace quorl::plugin;

namespace {

std::string withoutBlanks(const char* buffer, size_t size) { return removeBlanks(textOf(buffer, size)); }

bool isDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Characters `from` to `from + count - 1` (counting from 1) of a field, as many
// as there are. A date field that holds a word instead ("长期" for a card valid
// for life) gives the whole word as its first piece and nothing after it, so no
// piece ends inside a UTF-8 character.
std::string piece(const std::string& field, size_t from, size_t count) {
  if (count != std::string::npos && !isDigits(field))
    return from == 1 ? field : std::string();
  return from - 1 < field.size() ? field.substr(from - 1, count) : std::string();
}

std::string withoutLeadingZero(const std::string& part) {
  return part.size() == 2 && part[0] == '0' ? part.substr(1) : part;
}

bool fileExists(const std::string& path) {
  struct stat info { };
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

int JXRreaderImpl::readIdCard() {
  char name[200] = {}, gender[200] = {}, nation[200] = {}, birth[200] = {}, address[400] = {};
  char number[400] = {}, office[200] = {}, validFrom[200] = {}, validTo[200] = {}, spare[200] = {};
  IdCardFields fields;
  // The photo file goes with the read that wrote it: the fields and the
  // photo are stored before another read may start.
  const int result = withDevice([&](const Ssse32EntryPoints& sdk, int handle) {
    std::remove(m_readingPath.c_str());
    const int read = sdk.PICC_Reader_ReadIDMsg(handle, m_readingPath.c_str(), name, gender, nation, birth, address,
                                               number, office, validFrom, validTo, spare);
    std::lock_guard<std::mutex> lock(m_lock);
    if (read < 0) {
      // Nothing of an earlier card holder stays behind a failed read: not
      // the fields, and not the photo.
      m_id = IdCardFields();
      std::remove(m_photoPath.c_str());
      std::remove(m_readingPath.c_str());
      return read;
    }
    m_id = {withoutBlanks(name, sizeof name),       withoutBlanks(gender, sizeof gender),
            withoutBlanks(nation, sizeof nation),   withoutBlanks(birth, sizeof birth),
            withoutBlanks(address, sizeof address), withoutBlanks(number, sizeof number),
            withoutBlanks(office, sizeof office),   withoutBlanks(validFrom, sizeof validFrom),
            withoutBlanks(validTo, sizeof validTo)};
    // A card read without a photo leaves none.
    if (!fileExists(m_readingPath) || std::rename(m_readingPath.c_str(), m_photoPath.c_str()) != 0)
      std::remove(m_photoPath.c_str());
    fields = m_id;
    return read;
  });
  if (result >= 0 && !m_worker.stopRequested() && m_idCard.fire(kEventIdCard)) {
    for (const std::string* text : {&fields.name, &fields.gender, &fields.nation, &fields.birth, &fields.address})
      jxWriteInfo(kLogInfo, "%s", maskText(*text).c_str());
    jxWriteInfo(kLogInfo, "%s", maskNumber(fields.number).c_str());
    for (const std::string* text : {&fields.office, &fields.validFrom, &fields.validTo})
      jxWriteInfo(kLogInfo, "%s", maskText(*text).c_str());
  }
  return result;
}

int JXRreaderImpl::ReadIdCard() { return readIdCard() < 0 ? kFail : kOk; }

int JXRreaderImpl::GetIdCardData(int index, char* buffer) const {
  // Index 1 to 15: the field, the characters handed out (counting from 1),
  // and whether a leading "0" is dropped.
  struct Part {
    std::string IdCardFields::*field;
    size_t from;
    size_t count;
    bool dropLeadingZero;
  };
  static const Part kParts[] = {{&IdCardFields::name, 1, std::string::npos, false},
                                {&IdCardFields::gender, 1, std::string::npos, false},
                                {&IdCardFields::nation, 1, std::string::npos, false},
                                {&IdCardFields::birth, 1, 4, false},
                                {&IdCardFields::birth, 5, 2, true},
                                {&IdCardFields::birth, 7, 2, true},
                                {&IdCardFields::address, 1, std::string::npos, false},
                                {&IdCardFields::number, 1, std::string::npos, false},
                                {&IdCardFields::office, 1, std::string::npos, false},
                                {&IdCardFields::validFrom, 1, 4, false},
                                {&IdCardFields::validFrom, 5, 2, false},
                                {&IdCardFields::validFrom, 7, 2, false},
                                {&IdCardFields::validTo, 1, 4, false},
                                {&IdCardFields::validTo, 5, 2, false},
                                {&IdCardFields::validTo, 7, 2, false}};
  if (index < 1 || index > static_cast<int>(std::size(kParts)))
    return kFail;
  const Part& part = kParts[index - 1];
  std::lock_guard<std::mutex> lock(m_lock);
  const std::string& field = m_id.*part.field;
  // Emptiness is judged on the whole field, not on the piece handed out.
  if (field.empty())
    return kFail;
  const std::string value = piece(field, part.from, part.count);
  return copyText(part.dropLeadingZero ? withoutLeadingZero(value) : value, buffer);
}

HBITMAP JXRreaderImpl::IdCardGetPhoto() const {
  static const char* const kMethod = "JXRreaderImpl::IdCardGetPhoto";
  std::lock_guard<std::mutex> lock(m_lock);
  if (!fileExists(m_photoPath)) {
    jxWriteInfo(kLogDeviceError, "(%s)id card image not exist! %s", kMethod, m_photoPath.c_str());
    return nullptr;
  }
  JxImage* image = jxLoadImage(m_photoPath.c_str(), 0);
  if (!image) {
    jxWriteInfo(kLogDeviceError, "(%s) %s %s", kMethod, "load idcard image failed", m_photoPath.c_str());
    return nullptr;
  }
  whitenPhoto(image);
  HBITMAP bitmap = jxCreateDDB(image, 0);
  jxReleaseImage(image);
  return bitmap;
}
