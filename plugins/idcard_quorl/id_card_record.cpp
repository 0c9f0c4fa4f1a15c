/*
 * Cuts the fixed-position text record of a card into UTF-8 fields. The bytes first become UTF-16
 * units, then isForeignRecord() tells which of the two layouts applies, and the matching function
 * slices the record by unit offset. The offsets follow each other without gaps, so changing one
 * width shifts the fields after it.
 */
#include "id_card_record.h"

#include <algorithm>
#include <cstdlib>

#include "nationality_names.h"
#include "ucs2_text.h"

namespace {

constexpr size_t kForeignTypeUnit = 124;

std::string rawTextAt(const CardRecord& record, size_t first, size_t count) {
  return utf8FromUtf16(record.data() + first, count);
}

std::string textAt(const CardRecord& record, size_t first, size_t count) {
  return withoutBlanks(rawTextAt(record, first, count));
}

}  // namespace

CardRecord recordFromBytes(const uint8_t (&bytes)[kRecordBytes]) {
  CardRecord record{};
  for (size_t i = 0; i < kRecordUnits; ++i) {
    // The low byte comes first: 0x2D, 0x4E gives 45 + 256 * 78 = 20013, which is U+4E2D.
    record[i] = static_cast<char16_t>(bytes[2 * i] + 256 * bytes[2 * i + 1]);
  }
  return record;
}

bool isForeignRecord(const CardRecord& record) { return record[kForeignTypeUnit] == u'I'; }

// Name, address, number and authority lose their padding; the date parts are
// handed out as the card holds them (a valid-to word such as "长期" keeps its blanks).
ResidentFields residentFieldsOf(const CardRecord& record) {
  ResidentFields t;
  t[0] = textAt(record, 0, 15);
  t[1] = record[15] == u'1' ? "男" : "女";
  // The two digits are a decimal code: "01" gives 1, and text that is no number gives 0.
  t[2] = nationalityName(static_cast<int>(std::strtol(textAt(record, 16, 2).c_str(), nullptr, 10)));
  t[3] = rawTextAt(record, 18, 4);
  t[4] = rawTextAt(record, 22, 2);
  t[5] = rawTextAt(record, 24, 2);
  // Units 26 to 60; the ID number starts right after, at 61.
  t[6] = textAt(record, 26, 35);
  t[7] = textAt(record, 61, 18);
  t[8] = textAt(record, 79, 15);
  t[9] = rawTextAt(record, 94, 4);
  t[10] = rawTextAt(record, 98, 2);
  t[11] = rawTextAt(record, 100, 2);
  t[12] = rawTextAt(record, 102, 4);
  t[13] = rawTextAt(record, 106, 2);
  t[14] = rawTextAt(record, 108, 2);
  return t;
}

std::optional<ForeignTexts> foreignTextsOf(const CardRecord& record) {
  const auto end = record.begin() + kForeignTypeUnit;
  // A zero unit among units 0 to 123 marks a record that was not filled. Unit 124 is left out
  // because it holds the card type itself.
  if (std::find(record.begin(), end, u'\0') != end) {
    return std::nullopt;
  }
  ForeignTexts t;
  std::u16string gathered;
  // The name area is split at the comma: "SMITH,JOHN" puts SMITH in t[0] and JOHN in t[1]. Without
  // a comma t[0] stays empty and the whole name goes to t[1].
  for (size_t i = 0; i < 60; ++i) {
    if (record[i] == u',') {
      t[0] = withoutBlanks(utf8FromUtf16(gathered.data(), gathered.size()));
      gathered.clear();
    } else {
      gathered += record[i];
    }
  }
  t[1] = withoutBlanks(utf8FromUtf16(gathered.data(), gathered.size()));
  t[2] = record[60] == u'1' ? "男" : record[60] == u'2' ? "女" : "其他";
  t[3] = textAt(record, 61, 15);
  t[4] = textAt(record, 76, 3);
  t[5] = textAt(record, 79, 15);
  t[6] = textAt(record, 94, 4);
  t[7] = textAt(record, 98, 2);
  t[8] = textAt(record, 100, 2);
  t[9] = textAt(record, 102, 4);
  t[10] = textAt(record, 106, 2);
  t[11] = textAt(record, 108, 2);
  t[12] = textAt(record, 110, 4);
  t[13] = textAt(record, 114, 2);
  t[14] = textAt(record, 116, 2);
  t[15] = textAt(record, 118, 2);
  t[16] = textAt(record, 120, 4);
  t[17] = textAt(record, 124, 1);
  return t;
}
