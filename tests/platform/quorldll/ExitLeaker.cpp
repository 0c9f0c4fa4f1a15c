// Leaves a device, a video, an image and a base64 text alive when it ends, and releases one image:
// the library must report exactly the live ones at exit.
#include "quorlDll.h"

int main()
{
    QuorlGlobal_InitDevs(0, nullptr);
    QuorlDevice device = QuorlGlobal_CreateDevice(QUORL_DEVICE_CLASS_VIDEO, 2);
    QuorlVideo video = QuorlDevice_CreateVideo(device, 0, QUORL_SUBTYPE_MJPG, nullptr, nullptr, 0, nullptr, 0, 2);
    QuorlImage kept = QuorlVideo_CreateImage(video, 0, nullptr);
    QuorlImage_GetBase64(kept, QUORL_IMAGE_FORMAT_JPEG, 0);
    QuorlImage_Release(QuorlVideo_CreateImage(video, 0, nullptr));
    return 0;
}
