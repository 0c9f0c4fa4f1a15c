/* Document-camera library: the handle types alone, for headers that hold handles and call
 * nothing. quorlDll.h includes this file and declares the calls. */
#ifndef QUORL_DLL_TYPES_H
#define QUORL_DLL_TYPES_H

typedef struct QuorlDeviceObject *QuorlDevice;
typedef struct QuorlVideoObject *QuorlVideo;
typedef struct QuorlViewObject *QuorlView;
typedef struct QuorlImageObject *QuorlImage;
typedef struct QuorlMemoryObject *QuorlMemory;
typedef struct QuorlRectObject *QuorlRect;
typedef struct QuorlFontObject *QuorlFont;
typedef struct QuorlTemplObject *QuorlTempl;
typedef struct QuorlVideoCapObject *QuorlVideoCap;
typedef struct QuorlHttpObject *QuorlHttp;
typedef struct QuorlFtpObject *QuorlFtp;

#endif
