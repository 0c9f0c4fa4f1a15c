// The SSSE32 entry points over the scripted reader of ssse32_state.
#include "ssse32.h"

#include "bmp_file.h"
#include "buffer_copy.h"
#include "ssse32_state.h"

#include <algorithm>
#include <string>

using quorl::standin::copyBytes;
using quorl::standin::copyText;
using ssse32::Bytes;
using ssse32::Call;
using ssse32::state;

namespace {

using Lock = std::lock_guard<std::mutex>;

constexpr int kFailure = -1;
constexpr int kPhotoWidth = 102;
constexpr int kPhotoHeight = 126;

// Joins the values with commas for the trace: {3, 1} gives "3,1".
std::string args(std::initializer_list<long> values) {
  std::string text;
  for (long value : values)
    text += (text.empty() ? "" : ",") + std::to_string(value);
  return text;
}

// Interface 0 is the contact card, 1 the contactless one.
std::string cardKey(int interface, const char* field) {
  // Any interface other than 0 counts as contactless: 0 with "track" gives "contact.track", 1
  // gives "typeA.track".
  return std::string(interface == 0 ? "contact." : "typeA.") + field;
}

// Reads the script without locking, so the caller must hold state().mutex.
bool contactlessPresent() { return state().script.flag("typeA.present") || state().script.flag("m1.present"); }

// Fills the picture by repeating the script's pattern of 3-byte pixels; an empty pattern writes no
// file. The position runs on across rows: with 5 entries, the 102 pixels of row 0 end so that row
// 1 starts at entry 2.
bool writePhoto(std::string path) {
  const auto pattern = state().script.photoPattern();
  if (pattern.empty())
    return false;
  // Callers may pass Windows separators, which are turned into slashes before the file is written.
  std::replace(path.begin(), path.end(), '\\', '/');
  auto photo = quorl::bmp::Pixels::blank(kPhotoWidth, kPhotoHeight, 3);
  size_t next = 0;
  for (int y = 0; y < kPhotoHeight; ++y)
    for (int x = 0; x < kPhotoWidth; ++x, next = (next + 1) % pattern.size())
      std::copy_n(pattern[next].begin(), 3, photo.row(y) + 3 * x);
  return quorl::bmp::write(path, photo);
}

}  // namespace

extern "C" {

// There is no handle to check yet, hence nullopt. The port only has to be non-null; its name does
// not choose a reader.
int ICC_Reader_Open(const char* port) {
  Call call("ICC_Reader_Open", std::nullopt, port ? port : "(null)");
  if (!call.proceed())
    return call.result();
  auto& s = state();
  Lock lock(s.mutex);
  if (!s.script.flag("reader.present") || !port)
    return kFailure;
  return s.handles.open("ICC_Reader_Open");
}

// When the call may not proceed, it returns before the release, so the handle is not released
// here.
int ICC_Reader_Close(int handle) {
  Call call("ICC_Reader_Close", handle, args({handle}));
  if (!call.proceed())
    return call.result();
  auto& s = state();
  Lock lock(s.mutex);
  s.handles.release(handle, "ICC_Reader_Close");
  return 0;
}

int ICC_GetTimeOut(int handle, int mode) {
  Call call("ICC_GetTimeOut", handle, args({handle, mode}));
  return call.proceed() ? 0 : call.result();
}

// Success returns the result of copyBytes, not 0, while a missing card gives kFailure.
int ICC_Reader_pre_PowerOn(int handle, int slot, unsigned char* answer) {
  Call call("ICC_Reader_pre_PowerOn", handle, args({handle, slot}));
  if (!call.proceed())
    return call.result();
  auto& s = state();
  Lock lock(s.mutex);
  if (!s.script.flag("contact.present"))
    return kFailure;
  return copyBytes(s.script.bytes("contact.answer"), answer, 256);
}

// Unlike the power-on, a missing card gives 0 here and not kFailure, so callers must take 0 as no
// id.
int HD_GetCPUCardId(int handle, int slot, unsigned char* id) {
  Call call("HD_GetCPUCardId", handle, args({handle, slot}));
  if (!call.proceed())
    return call.result();
  auto& s = state();
  Lock lock(s.mutex);
  return s.script.flag("contact.present") ? copyBytes(s.script.bytes("contact.cpuId"), id, 256) : 0;
}

// An absent card and a card without a number both fail, and number and length then stay as they
// were.
int HD_ICC_GetBankCardNo(int handle, int interface, char* number, int* length) {
  Call call("HD_ICC_GetBankCardNo", handle, args({handle, interface}));
  if (!call.proceed())
    return call.result();
  auto& s = state();
  Lock lock(s.mutex);
  const std::string value = s.script.text(cardKey(interface, "bankNumber"));
  if (!s.script.flag(cardKey(interface, "present")) || value.empty())
    return kFailure;
  *length = copyBytes(Bytes(value.begin(), value.end()), reinterpret_cast<unsigned char*>(number), 96);
  return 0;
}

int HD_ICC_ReadSNIndate(int handle, int interface, char* track, int* length) {
  Call call("HD_ICC_ReadSNIndate", handle, args({handle, interface}));
  if (!call.proceed())
    return call.result();
  auto& s = state();
  Lock lock(s.mutex);
  // The interface picks the key, so the two cards can carry different tracks.
  const std::string value = s.script.text(cardKey(interface, "track"));
  if (!s.script.flag(cardKey(interface, "present")) || value.empty())
    return kFailure;
  *length = copyBytes(Bytes(value.begin(), value.end()), reinterpret_cast<unsigned char*>(track), 256);
  return 0;
}

// The detail comes from the contactless card whatever the interface, which only appears in the
// call's arguments.
int HD_ICC_GetTxDetail(int handle, int interface, char* detail) {
  Call call("HD_ICC_GetTxDetail", handle, args({handle, interface}));
  if (!call.proceed())
    return call.result();
  auto& s = state();
  Lock lock(s.mutex);
  const std::string value = s.script.text("typeA.txDetail");
  if (!s.script.flag("typeA.present") || value.empty())
    return kFailure;
  // At most 2047 bytes of text and a NUL.
  copyText(value, detail, 2048);
  return 0;
}

int PICC_Reader_SetTypeA(int handle) {
  Call call("PICC_Reader_SetTypeA", handle, args({handle}));
  return call.proceed() ? 0 : call.result();
}

// Card presence is read anew here, in PICC_Reader_anticoll and in PICC_Reader_Select, so a card
// removed between two of these steps fails the next one.
int PICC_Reader_Request(int handle) {
  Call call("PICC_Reader_Request", handle, args({handle}));
  if (!call.proceed())
    return call.result();
  Lock lock(state().mutex);
  return contactlessPresent() ? 0 : kFailure;
}

int PICC_Reader_anticoll(int handle, unsigned char* uid) {
  Call call("PICC_Reader_anticoll", handle, args({handle}));
  if (!call.proceed())
    return call.result();
  auto& s = state();
  Lock lock(s.mutex);
  if (!contactlessPresent())
    return kFailure;
  // With both cards present the "typeA" one wins; "m1.uid" is used only when it is absent. At most
  // 4 bytes are asked for.
  copyBytes(s.script.bytes(s.script.flag("typeA.present") ? "typeA.uid" : "m1.uid"), uid, 4);
  return 0;
}

int PICC_Reader_Select(int handle, unsigned char cardType) {
  Call call("PICC_Reader_Select", handle, args({handle, cardType}));
  if (!call.proceed())
    return call.result();
  Lock lock(state().mutex);
  return contactlessPresent() ? 0 : kFailure;
}

// Needs "typeA.present": a reader with only "m1.present" passes the request and select but fails
// here. Success returns the result of copyBytes, limited to 32.
int PICC_Reader_PowerOnTypeA(int handle, unsigned char* answer) {
  Call call("PICC_Reader_PowerOnTypeA", handle, args({handle}));
  if (!call.proceed())
    return call.result();
  auto& s = state();
  Lock lock(s.mutex);
  if (!s.script.flag("typeA.present"))
    return kFailure;
  return copyBytes(s.script.bytes("typeA.answer"), answer, 32);
}

// A missing card gives 0, as in HD_GetCPUCardId.
int HD_GetTypeACardId(int handle, unsigned char* id) {
  Call call("HD_GetTypeACardId", handle, args({handle}));
  if (!call.proceed())
    return call.result();
  auto& s = state();
  Lock lock(s.mutex);
  return s.script.flag("typeA.present") ? copyBytes(s.script.bytes("typeA.cpuId"), id, 256) : 0;
}

// The number, id number and birth are taken from the script as bytes, the name and sex as text.
// Without the card none of the buffers is touched.
int PICC_Reader_SSCardInfo1(int handle, char* number, char* idNumber, char* name, char* sex, char* birth) {
  Call call("PICC_Reader_SSCardInfo1", handle, args({handle}));
  if (!call.proceed())
    return call.result();
  auto& s = state();
  Lock lock(s.mutex);
  if (!s.script.flag("social.present"))
    return kFailure;
  copyBytes(s.script.bytes("social.number"), reinterpret_cast<unsigned char*>(number), 256);
  copyBytes(s.script.bytes("social.idNumber"), reinterpret_cast<unsigned char*>(idNumber), 256);
  copyText(s.script.text("social.name"), name, 256);
  copyText(s.script.text("social.sex"), sex, 256);
  copyBytes(s.script.bytes("social.birth"), reinterpret_cast<unsigned char*>(birth), 256);
  return 0;
}

#ifndef SSSE32_SIM_WITHOUT_MAGCARD
int MagCardAllData(int handle, int mode, unsigned char* numberLength, char* number, unsigned char* track1Length,
                   char* track1, unsigned char* track2Length, char* track2, unsigned char* track3Length, char* track3) {
  Call call("MagCardAllData", handle, args({handle, mode}));
  if (!call.proceed())
    return call.result();
  auto& s = state();
  Lock lock(s.mutex);
  if (!s.script.flag("mag.present"))
    return kFailure;
  // The length is a single byte, so the copy is limited to 255; a larger count would wrap in the
  // cast, 256 becoming 0.
  const auto put = [&](const char* key, unsigned char* length, char* buffer) {
    const std::string value = s.script.text(key);
    *length = static_cast<unsigned char>(
        copyBytes(Bytes(value.begin(), value.end()), reinterpret_cast<unsigned char*>(buffer), 255));
  };
  // Only "mag.present" decides between success and failure; an empty track does not fail the call.
  put("mag.number", numberLength, number);
  put("mag.track1", track1Length, track1);
  put("mag.track2", track2Length, track2);
  put("mag.track3", track3Length, track3);
  return 0;
}
#endif

int HD_ICC_GetSZTNO(int handle, int* cardNumber, unsigned char* extra1, unsigned char* extra2) {
  Call call("HD_ICC_GetSZTNO", handle, args({handle}));
  if (!call.proceed())
    return call.result();
  auto& s = state();
  Lock lock(s.mutex);
  if (!s.script.flag("szt.present"))
    return kFailure;
  *cardNumber = s.script.number("szt.number");
  // Both extras are fixed bytes, the same for every card; only the card number comes from the
  // script.
  copyBytes({0x01, 0x02, 0x03, 0x04}, extra1, 4);
  copyBytes({0x05, 0x06, 0x07, 0x08}, extra2, 4);
  return 0;
}

// Checks the same "szt.present" flag as HD_ICC_GetSZTNO and leaves balance alone when the card is
// missing.
int HD_ICC_GetSZTBalance(int handle, int* balance) {
  Call call("HD_ICC_GetSZTBalance", handle, args({handle}));
  if (!call.proceed())
    return call.result();
  auto& s = state();
  Lock lock(s.mutex);
  if (!s.script.flag("szt.present"))
    return kFailure;
  *balance = s.script.number("szt.balance");
  return 0;
}

int HD_ICC_GetSZTRC(int handle, int* amount, unsigned char* terminal, int index, unsigned char* date) {
  Call call("HD_ICC_GetSZTRC", handle, args({handle, index}));
  if (!call.proceed())
    return call.result();
  auto& s = state();
  Lock lock(s.mutex);
  const auto records = s.script.sztRecords();
  // Indexes start at 0: with 3 records, 0 to 2 succeed and 3 fails, so a caller can count up until
  // the first failure. The negative test also guards the vector access below.
  if (!s.script.flag("szt.present") || index < 0 || index >= static_cast<int>(records.size()))
    return kFailure;
  *amount = records[index].amount;
  copyBytes(records[index].terminal, terminal, 6);
  copyBytes(records[index].date, date, 12);
  return 0;
}

int PICC_Reader_ReadIDMsg(int handle, const char* photoPath, char* name, char* sex, char* nation, char* birth,
                          char* address, char* number, char* office, char* validFrom, char* validTo, char* spare) {
  Call call("PICC_Reader_ReadIDMsg", handle, args({handle}));
  if (!call.proceed())
    return call.result();
  auto& s = state();
  Lock lock(s.mutex);
  if (!s.script.flag("id.present"))
    return kFailure;
  // Ties each script key to its buffer and the size that buffer must have, the NUL included: 200
  // leaves room for 199 bytes of text. A new field needs only a row here.
  const struct {
    const char* key;
    char* buffer;
    int size;
  } fields[] = {{"id.name", name, 200},       {"id.sex", sex, 200},
                {"id.nation", nation, 200},   {"id.birth", birth, 200},
                {"id.address", address, 400}, {"id.number", number, 400},
                {"id.office", office, 200},   {"id.validFrom", validFrom, 200},
                {"id.validTo", validTo, 200}, {"id.spare", spare, 200}};
  for (const auto& field : fields)
    copyText(s.script.text(field.key), field.buffer, field.size);
  // A null path asks for the texts alone.
  if (photoPath)
    writePhoto(photoPath);
  // The script chooses the result, and by now the buffers are filled, so a scripted failure still
  // comes with the card's texts. Without "id.present" they stay untouched.
  return s.script.number("id.result");
}

}  // extern "C"
