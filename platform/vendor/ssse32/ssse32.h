// The multi-function card reader SDK (libSSSE32.so) as the card reader
// plug-in calls it. Every entry point but ICC_Reader_Open takes the reader
// handle first; buffers belong to the caller and have the sizes noted.
//
// The stand-in: a forced result comes from the rig's "fail" entry of the
// function's name (outputs untouched); what lies on the reader from the rig's
// "vendorReaders" object "ssse32", whose values are texts or numbers (flags
// 1/0, hex as text):
// Reader:    "reader.present" (default 1; ICC_Reader_Open fails when 0)
// Contact:   "contact.present", "contact.answer" hex, "contact.cpuId" hex
//            (as HD_GetCPUCardId writes it, status byte first),
//            "contact.bankNumber", "contact.track"
// Type A:    "typeA.present", "typeA.uid" hex, "typeA.answer" hex, "typeA.cpuId" hex,
//            "typeA.bankNumber", "typeA.track", "typeA.txDetail"
// M1:        "m1.present", "m1.uid" hex
// Social:    "social.present", "social.number" hex, "social.idNumber" hex,
//            "social.name", "social.sex", "social.birth" hex
// Magnetic:  "mag.present", "mag.number", "mag.track1", "mag.track2", "mag.track3"
// ShenZhenTong: "szt.present", "szt.number", "szt.balance",
//            "szt.records" "amount,terminal hex,date hex;..." (index order)
// ID card:   "id.present", "id.result" (result of a read, default 0),
//            "id.name", "id.sex", "id.nation", "id.birth", "id.address", "id.number",
//            "id.office", "id.validFrom", "id.validTo", "id.spare",
//            "id.photo" pixel colours "r,g,b;r,g,b;..." repeated over the
//            102x126 photo (empty: no photo file is written)
// Any entry point: "delay.<name>" makes a call of it take that many ms.
// A missing key keeps its default: no card, the reader present, and the
// answers, ids and photo colours of ssse32_state.cpp. An unknown key or a value that
// does not parse is an error line in the trace ("reader setting ignored"), a
// call that begins while another is inside the library one too ("concurrent
// call").
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Reader: a handle above 0, or a failure at or below 0.
int ICC_Reader_Open(const char* port);
int ICC_Reader_Close(int handle);
int ICC_GetTimeOut(int handle, int mode);

// Contact CPU card (slot 1). Power-on answer into 256 bytes: its length above 0.
int ICC_Reader_pre_PowerOn(int handle, int slot, unsigned char* answer);
// Card id into 256 bytes (byte 0 is a status byte): the bytes written, 0 for none.
int HD_GetCPUCardId(int handle, int slot, unsigned char* id);

// Bank card on interface 0 (contact) or 1 (contactless): 0 and *length bytes.
int HD_ICC_GetBankCardNo(int handle, int interface, char* number /* 96 */, int* length);
int HD_ICC_ReadSNIndate(int handle, int interface, char* track /* 256 */, int* length);
int HD_ICC_GetTxDetail(int handle, int interface, char* detail /* 2048, NUL-terminated */);

// Contactless Type A chain; 0 for success unless noted.
int PICC_Reader_SetTypeA(int handle);
int PICC_Reader_Request(int handle);
int PICC_Reader_anticoll(int handle, unsigned char* uid /* 4 bytes written */);
int PICC_Reader_Select(int handle, unsigned char cardType);
// Power-on answer into 32 bytes: its length above 0.
int PICC_Reader_PowerOnTypeA(int handle, unsigned char* answer);
// Card id into 256 bytes (byte 0 is a status byte): the bytes written, 0 for none.
int HD_GetTypeACardId(int handle, unsigned char* id);

// Social-security card: five 256-byte buffers (coded number, coded ID
// number, name, sex "1"/"2", birth date as BCD bytes); 0 for success.
int PICC_Reader_SSCardInfo1(int handle, char* number, char* idNumber, char* name, char* sex, char* birth);

// Magnetic stripe: each length byte gives the bytes of its 256-byte buffer; 0 for success.
int MagCardAllData(int handle, int mode, unsigned char* numberLength, char* number, unsigned char* track1Length,
                   char* track1, unsigned char* track2Length, char* track2, unsigned char* track3Length, char* track3);

// ShenZhenTong transit card; 0 for success.
int HD_ICC_GetSZTNO(int handle, int* cardNumber, unsigned char* extra1 /* 4 */, unsigned char* extra2 /* 4 */);
int HD_ICC_GetSZTBalance(int handle, int* balance);
int HD_ICC_GetSZTRC(int handle, int* amount, unsigned char* terminal /* 6 */, int index,
                    unsigned char* date /* 12, 7 used */);

// Resident ID card: ten text buffers (name, sex, nation, birth, address,
// number, office, valid from, valid to, spare) of 200, 200, 200, 200, 400,
// 400, 200, 200, 200, 200 bytes; the photo is written as a BMP to photoPath.
// Below 0: no card read.
int PICC_Reader_ReadIDMsg(int handle, const char* photoPath, char* name, char* sex, char* nation, char* birth,
                          char* address, char* number, char* office, char* validFrom, char* validTo, char* spare);

#ifdef __cplusplus
}
#endif
