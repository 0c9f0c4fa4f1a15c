/*
 * Builds the byte images of simulated cards. A record starts as 128 blank UTF-16 units, and the
 * two record functions lay their fields over it at fixed unit offsets, so units they do not set
 * stay blank. The photo and the fingerprint data start from a fixed fill, which is then
 * overwritten just where the caller names a cell or a finger code.
 */
#include "card_samples.h"

#include "wltrs.h"

namespace {

class RecordWriter {
 public:
  RecordWriter() : m_bytes(256, '\0') {
    for (int unit = 0; unit < 128; ++unit)
      put(unit, 1, QStringLiteral(" "));
  }
  void put(int unit, int length, const QString& text) {
    for (int i = 0; i < length; ++i) {
      // Short text is padded with blanks and long text is cut, so a field cannot run into its
      // neighbour.
      const char16_t c = i < text.size() ? text.at(i).unicode() : u' ';
      // Low byte first: U+5F20 is stored as 20 5F.
      m_bytes[2 * (unit + i)] = static_cast<char>(c & 0xFF);
      m_bytes[2 * (unit + i) + 1] = static_cast<char>(c >> 8);
    }
  }
  QByteArray bytes() const { return m_bytes; }

 private:
  QByteArray m_bytes;
};

}  // namespace

QByteArray residentRecord(const ResidentCard& card) {
  RecordWriter record;
  record.put(0, 15, card.name);
  record.put(15, 1, card.gender);
  record.put(16, 2, card.nationality);
  record.put(18, 8, card.birth);
  record.put(26, 35, card.address);
  record.put(61, 18, card.number);
  record.put(79, 15, card.office);
  record.put(94, 8, card.validFrom);
  record.put(102, 8, card.validTo);
  return record.bytes();
}

QByteArray foreignRecord(const ForeignCard& card) {
  RecordWriter record;
  record.put(0, 60, card.englishName);
  record.put(60, 1, card.gender);
  record.put(61, 15, card.number);
  record.put(76, 3, card.nationality);
  record.put(79, 15, card.chineseName);
  record.put(94, 8, card.validFrom);
  record.put(102, 8, card.validTo);
  record.put(110, 8, card.birth);
  record.put(118, 2, card.version);
  record.put(120, 4, card.authority);
  record.put(124, 1, QStringLiteral("I"));
  return record.bytes();
}

QByteArray photoFile(const QVector<PhotoCell>& cells) {
  QByteArray file(wltrs::kFileSize, '\x80');
  file.replace(0, wltrs::kMagicSize, wltrs::kMagic, wltrs::kMagicSize);
  for (const PhotoCell& cell : cells) {
    // Cells lie row by row, three bytes each: column 1 of row 0 starts 3 bytes after the magic.
    const int at = wltrs::kMagicSize + (cell.row * wltrs::kCellColumns + cell.column) * 3;
    file[at] = static_cast<char>(cell.blue);
    file[at + 1] = static_cast<char>(cell.green);
    file[at + 2] = static_cast<char>(cell.red);
  }
  return file;
}

QByteArray fingerprintData(int firstFinger, int secondFinger) {
  QByteArray data(1024, '\0');
  for (int i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>((i * 7 + 3) % 251);
  data[5] = static_cast<char>(firstFinger);
  data[512 + 5] = static_cast<char>(secondFinger);
  return data;
}
