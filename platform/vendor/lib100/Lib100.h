#pragma once

// Our own declarations of the magnetic stripe reader library's entry points.
// Both return 0 on success.
//
// The stand-in: a forced result comes from the rig's "fail" entry of the
// function's name; the swipe from the rig's "vendorReaders" object "lib100":
// "swipe": {"text": "..."} is one swipe, whose text getPlainData hands out
// once (at most 1023 characters); a change of the swipe object (any extra
// key, such as "seq": 2) is a new swipe. Missing or null: nothing swiped.

#ifdef __cplusplus
extern "C" {
#endif

// Stops the reader from typing swipes as keystrokes, so they can be fetched.
unsigned char setOutputOff(void);
// Fills a 1024-byte buffer with the NUL-terminated text of a swipe not yet
// fetched; non-zero when nothing was swiped.
unsigned char getPlainData(char* buffer);

#ifdef __cplusplus
}
#endif
