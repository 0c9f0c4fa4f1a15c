// Three of the pad library's four functions; each call is counted so a test can tell none came.
extern "C" {
__attribute__((visibility("default"))) int incompletePadCalls = 0;

__attribute__((visibility("default"))) int getDeviceInfo(int, int *)
{
    return ++incompletePadCalls, -1;
}

__attribute__((visibility("default"))) int openDevice()
{
    return ++incompletePadCalls, 0;
}

__attribute__((visibility("default"))) int closeDevice()
{
    return ++incompletePadCalls, 0;
}
}
