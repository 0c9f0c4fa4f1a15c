// Simulation control of the SSSE32 stand-in. A test reaches these by
// dlopen of the same libSSSE32.so file that the plug-in loads (one loaded
// copy per file) and scripts the reader with key/value settings.
//
// Reader:    "reader.present" 1/0 (ICC_Reader_Open fails when 0)
// Contact:   "contact.present" 1/0, "contact.answer" hex, "contact.cpuId" hex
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
// Any entry point: "delay.<name>" sleeps that many ms inside it (empty value
//            clears). Its result is forced by the rig's "fail" entry of its name
//            (outputs untouched).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Back to an idle reader: no cards, no delays, counters and call log cleared.
void ssse32Sim_reset(void);
// 0, or -1 for an unknown key or a value that does not parse.
int ssse32Sim_set(const char* key, const char* value);

// Calls of an entry point (null: all calls) since the last reset.
int ssse32Sim_callCount(const char* name);
// The call log, one "name(arguments)@thread id" line per call, copied into
// buffer when it is not null; returns its length + 1.
int ssse32Sim_callLog(char* buffer, int size);
// Calls with a handle that is not open (never opened, or closed).
int ssse32Sim_closedHandleCalls(void);
// Calls that began while another call was still inside the library.
int ssse32Sim_concurrentCalls(void);
// Handles opened and not yet closed.
int ssse32Sim_openHandles(void);

#ifdef __cplusplus
}
#endif
