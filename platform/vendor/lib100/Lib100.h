#pragma once

// Our own declarations of the magnetic stripe reader library's entry points.
// Both return 0 on success.

#ifdef __cplusplus
extern "C" {
#endif

// Stops the reader from typing swipes as keystrokes, so they can be fetched.
unsigned char setOutputOff(void);
// Fills a 1024-byte buffer with the NUL-terminated text of the oldest pending
// swipe; non-zero when nothing was swiped.
unsigned char getPlainData(char* buffer);

// Simulation control, reached by tests through dlopen of the same file. A
// forced result comes from the rig's "fail" entry of the function's name.

// Nothing pending.
void Lib100Sim_Reset(void);
// Queues one swipe; text is exactly what getPlainData hands out (at most 1023 characters).
void Lib100Sim_Swipe(const char* text);
// Swipes not yet fetched.
int Lib100Sim_Pending(void);

#ifdef __cplusplus
}
#endif
