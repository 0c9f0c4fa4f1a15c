#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The card's text record: 256 bytes from the reader read as 128 little-endian
// UTF-16 units, padded with blanks.
constexpr size_t kRecordBytes = 256;
constexpr size_t kRecordUnits = kRecordBytes / 2;
using CardRecord = std::array<char16_t, kRecordUnits>;

CardRecord recordFromBytes(const uint8_t (&bytes)[kRecordBytes]);

// The 15 fields of a resident card, index 1 first (name, gender, nationality, birth
// year, month, day, address, ID number, issuing authority, valid-from year, month,
// day, valid-to year, month, day).
constexpr int kResidentFieldCount = 15;
using ResidentFields = std::array<std::string, kResidentFieldCount>;

// The 18 texts of a foreign permanent-resident card: the two English name parts,
// gender, card number, nationality code, Chinese name, valid-from year, month, day,
// valid-to year, month, day, birth year, month, day, card version, authority code
// and card type.
constexpr int kForeignTextCount = 18;
using ForeignTexts = std::array<std::string, kForeignTextCount>;

bool isForeignRecord(const CardRecord& record);
ResidentFields residentFieldsOf(const CardRecord& record);
// Nothing for a record cut short: every field up to the card type must be there.
std::optional<ForeignTexts> foreignTextsOf(const CardRecord& record);
