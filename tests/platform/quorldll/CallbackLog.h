#pragma once

#include "EventLog.h"
#include "quorlDll.h"

// What a camera-library callback was called with: the value, and the video for a video's own
// callbacks (null for the others).
struct Callback
{
    int value;
    QuorlVideo video;
};

// The callbacks that arrived, and on which thread. Pass the log itself as the user pointer.
struct CallbackLog : platformtest::EventLog<Callback>
{
    static void QUORL_CALL onValue(int value, void *user) { static_cast<CallbackLog *>(user)->add({value, nullptr}); }
    static void QUORL_CALL onVideo(QuorlVideo video, int value, void *user)
    {
        static_cast<CallbackLog *>(user)->add({value, video});
    }
};
