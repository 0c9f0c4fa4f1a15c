/* Document-camera library: our stand-in on the simulated counter rig.
 *
 * Conventions every caller relies on:
 * - operations answer nonzero for success and 0 for failure; creators answer a handle or null;
 * - handles are opaque, one type per kind, each kind with its own release call;
 * - text is UTF-16 (char16_t). Text returned by QuorlImage_GetBase64 and QuorlMemory_GetBase64
 *   belongs to the caller and goes back with QuorlGlobal_DestroyString; every other returned text
 *   stays the library's and is to be copied at once;
 * - callbacks get the user pointer given when registering, and come from the library's own threads.
 */
#ifndef QUORL_DLL_H
#define QUORL_DLL_H

#include "quorlDllTypes.h"

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

/* The library's calls and callbacks are callee-cleans where that matters (32-bit Windows);
 * here there is one calling convention. */
#define QUORL_CALL
#define QUORL_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Native window id a view draws into (a QWidget's winId()). */
typedef uintptr_t QuorlWindow;

/* ID card, magnetic card, fingerprint, liveness and HID buttons: (event or result, user). */
typedef void(QUORL_CALL *QuorlEventCallback)(int event, void *user);
/* Video arrival (value 1: the first frame is ready) and motion detection: (video, value, user). */
typedef void(QUORL_CALL *QuorlVideoCallback)(QuorlVideo video, int value, void *user);

enum {
    QUORL_DEVICE_CLASS_VIDEO = 1,

    QUORL_SUBTYPE_YUY2 = 1,
    QUORL_SUBTYPE_MJPG = 2,

    QUORL_DEVICE_TYPE_PRIMARY = 1,
    QUORL_DEVICE_TYPE_SECONDARY = 2,
    QUORL_DEVICE_TYPE_INFRARED = 3,
    QUORL_DEVICE_TYPE_INFRARED_2 = 4,

    QUORL_IMAGE_FORMAT_BMP = 1,
    QUORL_IMAGE_FORMAT_JPEG = 2,
    QUORL_IMAGE_FORMAT_PNG = 3,

    QUORL_VIEW_STATE_VIDEO = 1,
    QUORL_VIEW_STATE_SELECT = 2,

    QUORL_CONTROL_QUERY_MIN = 1,
    QUORL_CONTROL_QUERY_MAX = 2,
    QUORL_CONTROL_QUERY_STEP = 3,
    QUORL_CONTROL_QUERY_DEFAULT = 4,
    QUORL_CONTROL_QUERY_CURRENT = 5
};

/* Library life: InitDevs before any other call, DeinitDevs after every other. */
QUORL_API int QUORL_CALL QuorlGlobal_InitDevs(int flags, void *user);
QUORL_API int QUORL_CALL QuorlGlobal_DeinitDevs(void);
QUORL_API int QUORL_CALL QuorlGlobal_DestroyString(char16_t *text);

/* Devices. deviceClass is QUORL_DEVICE_CLASS_VIDEO. */
QUORL_API int QUORL_CALL QuorlGlobal_GetDevCount(int deviceClass);
QUORL_API const char16_t *QUORL_CALL QuorlGlobal_GetFriendlyName(int deviceClass, int index);
QUORL_API int QUORL_CALL QuorlGlobal_GetQuorlType(int deviceClass, int index);
QUORL_API QuorlDevice QUORL_CALL QuorlGlobal_CreateDevice(int deviceClass, int index);
QUORL_API int QUORL_CALL QuorlDevice_Release(QuorlDevice device);
QUORL_API int QUORL_CALL QuorlDevice_GetQuorlType(QuorlDevice device);
/* Bit set of media types: QUORL_SUBTYPE_YUY2 | QUORL_SUBTYPE_MJPG. */
QUORL_API int QUORL_CALL QuorlDevice_GetSubtype(QuorlDevice device);
QUORL_API int QUORL_CALL QuorlDevice_GetResolutionCountEx(QuorlDevice device, int subtype);
QUORL_API int QUORL_CALL QuorlDevice_GetResolutionWidthEx(QuorlDevice device, int subtype, int index);
QUORL_API int QUORL_CALL QuorlDevice_GetResolutionHeightEx(QuorlDevice device, int subtype, int index);
QUORL_API int QUORL_CALL QuorlDevice_ShowProperty(QuorlDevice device, QuorlWindow parent);
QUORL_API int QUORL_CALL QuorlDevice_SetCameraControl(QuorlDevice device, int property, int value, int flag);
/* query: QUORL_CONTROL_QUERY_*; answers the value asked for, 0 for an unknown query. */
QUORL_API int QUORL_CALL QuorlDevice_GetCameraControl(QuorlDevice device, int property, int query);

/* Live video. arrival (may be null) is called once with value 1 when the first frame is ready.
 * option1, context, option2 and option3 are recorded only. */
QUORL_API QuorlVideo QUORL_CALL QuorlDevice_CreateVideo(QuorlDevice device, int resolutionIndex, int subtype,
                                                        QuorlVideoCallback arrival, void *arrivalUser, int option1,
                                                        void *context, int option2, int option3);
QUORL_API int QUORL_CALL QuorlVideo_Release(QuorlVideo video);
/* The current frame as a new image (view may be null; it is recorded). */
QUORL_API QuorlImage QUORL_CALL QuorlVideo_CreateImage(QuorlVideo video, int flags, QuorlView view);
QUORL_API int QUORL_CALL QuorlVideo_GetWidth(QuorlVideo video);
QUORL_API int QUORL_CALL QuorlVideo_GetHeight(QuorlVideo video);
QUORL_API int QUORL_CALL QuorlVideo_EnableDeskew(QuorlVideo video, int flags);
QUORL_API int QUORL_CALL QuorlVideo_DisableDeskew(QuorlVideo video);
QUORL_API int QUORL_CALL QuorlVideo_EnableGray(QuorlVideo video);
QUORL_API int QUORL_CALL QuorlVideo_DisableGray(QuorlVideo video);
/* blockSize: side in pixels of the neighbourhood each pixel is compared with. */
QUORL_API int QUORL_CALL QuorlVideo_EnableAdaptiveThreshold(QuorlVideo video, int blockSize);
QUORL_API int QUORL_CALL QuorlVideo_DisableAdaptiveThreshold(QuorlVideo video);
QUORL_API int QUORL_CALL QuorlVideo_EnableReverse(QuorlVideo video);
QUORL_API int QUORL_CALL QuorlVideo_DisableReverse(QuorlVideo video);
QUORL_API int QUORL_CALL QuorlVideo_RotateLeft(QuorlVideo video);
QUORL_API int QUORL_CALL QuorlVideo_RotateRight(QuorlVideo video);
QUORL_API int QUORL_CALL QuorlVideo_EnableMoveDetec(QuorlVideo video, int sensitivity, QuorlVideoCallback callback,
                                                    void *user);
QUORL_API int QUORL_CALL QuorlVideo_DisableMoveDetec(QuorlVideo video);

/* Views: they record what they are told; nothing is drawn. */
QUORL_API QuorlView QUORL_CALL QuorlGlobal_CreateView(QuorlWindow window, int style, int reserved);
QUORL_API int QUORL_CALL QuorlView_Release(QuorlView view);
QUORL_API int QUORL_CALL QuorlView_SetText(QuorlView view, const char16_t *text, unsigned int color);
QUORL_API int QUORL_CALL QuorlView_SelectVideo(QuorlView view, QuorlVideo video, int flags, void *context);
/* state: QUORL_VIEW_STATE_VIDEO or QUORL_VIEW_STATE_SELECT (the selected rectangle is shown). */
QUORL_API int QUORL_CALL QuorlView_SetState(QuorlView view, int state);
QUORL_API int QUORL_CALL QuorlView_SetSelectedRect(QuorlView view, QuorlRect rect);

/* Rectangles. */
QUORL_API QuorlRect QUORL_CALL QuorlGlobal_CreateRect(int left, int top, int width, int height);
QUORL_API int QUORL_CALL QuorlRect_Release(QuorlRect rect);

/* Images. flags of GetBase64 and Save pick the JPEG quality:
 * 0x80 -> 50, 0x100 -> 60, 0x200 -> 75, 0x400 -> 85, 0x800 -> 95, anything else 75. */
QUORL_API int QUORL_CALL QuorlImage_Release(QuorlImage image);
QUORL_API int QUORL_CALL QuorlImage_Resize(QuorlImage image, int width, int height, int mode);
QUORL_API int QUORL_CALL QuorlImage_SetXDPI(QuorlImage image, int dpi);
QUORL_API int QUORL_CALL QuorlImage_SetYDPI(QuorlImage image, int dpi);
QUORL_API int QUORL_CALL QuorlImage_DelImageBackColor(QuorlImage image);
/* format: QUORL_IMAGE_FORMAT_*; the text is the caller's (QuorlGlobal_DestroyString). */
QUORL_API char16_t *QUORL_CALL QuorlImage_GetBase64(QuorlImage image, int format, int flags);
/* The file format follows the extension (.jpg/.jpeg, .png, .bmp; JPEG otherwise). Either path
 * separator is accepted; the folder must exist. */
QUORL_API int QUORL_CALL QuorlImage_Save(QuorlImage image, const char16_t *path, int flags);

/* Memory blocks. */
QUORL_API QuorlMemory QUORL_CALL QuorlGlobal_CreateMemoryFromFile(const char16_t *path);
QUORL_API int QUORL_CALL QuorlMemory_Release(QuorlMemory memory);
QUORL_API char16_t *QUORL_CALL QuorlMemory_GetBase64(QuorlMemory memory);
QUORL_API int QUORL_CALL QuorlMemory_Save(QuorlMemory memory, const char16_t *path);

/* Face detection and liveness. */
QUORL_API int QUORL_CALL QuorlGlobal_InitFaceDetect(void);
QUORL_API int QUORL_CALL QuorlGlobal_DeinitFaceDetect(void);
/* A new rectangle around the face in the image, or null when there is none. */
QUORL_API QuorlRect QUORL_CALL QuorlGlobal_GetFaceRect(QuorlImage image);
/* callback gets the liveness result (1: live face). */
QUORL_API int QUORL_CALL QuorlGlobal_StartDetectFaceLive(QuorlVideo video, QuorlView view, QuorlVideo irVideo,
                                                         QuorlView irView, QuorlEventCallback callback, void *user);
QUORL_API int QUORL_CALL QuorlGlobal_StopDetectFaceLive(void);

/* Video capture (recording) into an AVI file with MJPEG video, and silent PCM audio when an
 * audio device is chosen. Stop with QuorlGlobal_VideoCapStop, free with QuorlGlobal_DestroyVideoCap. */
QUORL_API int QUORL_CALL QuorlGlobal_VideoCapInit(void);
QUORL_API QuorlVideoCap QUORL_CALL QuorlGlobal_CreatVideoCap(void);
QUORL_API int QUORL_CALL QuorlGlobal_DestroyVideoCap(QuorlVideoCap capture);
QUORL_API int QUORL_CALL QuorlGlobal_VideoCapGetAudioDevNum(void);
/* audioDevice: index below QuorlGlobal_VideoCapGetAudioDevNum(), negative for none.
 * mode and option are recorded only. */
QUORL_API int QUORL_CALL QuorlGlobal_VideoCapPreCap(QuorlVideoCap capture, const char16_t *path, int audioDevice,
                                                    int frameRate, int mode, int width, int height, int option);
/* The video fills the whole capture frame. */
QUORL_API int QUORL_CALL QuorlGlobal_VideoCapAddVideoSrc(QuorlVideoCap capture, QuorlVideo video);
/* The video is drawn at (left, top, width, height) of the capture frame, over the sources added
 * before it, with the given opacity (0..255). colorKey is recorded only. */
QUORL_API int QUORL_CALL QuorlGlobal_VideoCapAddVideoSrcEx(QuorlVideoCap capture, QuorlVideo video, int left, int top,
                                                           int width, int height, int colorKey, int opacity);
QUORL_API int QUORL_CALL QuorlGlobal_VideoCapStart(QuorlVideoCap capture);
QUORL_API int QUORL_CALL QuorlGlobal_VideoCapStop(QuorlVideoCap capture);

/* Simulated readers. Stop and release calls really stop and release: they answer nonzero when
 * something was running or initialised. The ID-card discern and the magnetic reader call back from
 * their own threads (event 1: a card was read, a card was swiped); the other readers' start calls
 * only register the caller. */
QUORL_API int QUORL_CALL QuorlGlobal_InitIdCard(int port, void *user);
QUORL_API int QUORL_CALL QuorlGlobal_DeinitIdCard(void);
QUORL_API int QUORL_CALL QuorlGlobal_DiscernIdCard(QuorlEventCallback callback, void *user);
QUORL_API int QUORL_CALL QuorlGlobal_StopIdCardDiscern(void);

QUORL_API int QUORL_CALL QuorlGlobal_InitMagneticCard(void);
QUORL_API int QUORL_CALL QuorlGlobal_DeinitMagneticCard(void);
QUORL_API int QUORL_CALL QuorlGlobal_MagneticCardReaderStart(QuorlEventCallback callback, void *user);
QUORL_API int QUORL_CALL QuorlGlobal_MagneticCardReaderStop(void);

QUORL_API int QUORL_CALL QuorlGlobal_InitBiokey(QuorlEventCallback callback, void *user);
QUORL_API int QUORL_CALL QuorlGlobal_DeinitBiokey(void);
QUORL_API int QUORL_CALL QuorlGlobal_GetBiokeyFeature(QuorlEventCallback callback, void *user);
QUORL_API int QUORL_CALL QuorlGlobal_StopGetBiokeyFeature(void);
QUORL_API int QUORL_CALL QuorlGlobal_GetBiokeyTemplate(QuorlEventCallback callback, void *user);
QUORL_API int QUORL_CALL QuorlGlobal_StopGetBiokeyTemplate(void);

QUORL_API int QUORL_CALL QuorlGlobal_InitHidDev(QuorlEventCallback callback, void *user);
QUORL_API int QUORL_CALL QuorlGlobal_DeinitHidDev(void);

/* ID card reading (after QuorlGlobal_InitIdCard). ReadIdCard reads the card lying on the reader
 * now; then, as after each discern event, the card's 15 fields (index 1..15, the library's text,
 * null for another index) and its images can be fetched. Image kinds: 1 the face photo, 2 the
 * front side, 3 the back side, 4 and 5 both sides one above the other, 6 and 7 side by side; null
 * for any other kind or before a card was read. */
QUORL_API int QUORL_CALL QuorlGlobal_ReadIdCard(void);
QUORL_API const char16_t *QUORL_CALL QuorlGlobal_GetIdCardData(int index);
QUORL_API QuorlImage QUORL_CALL QuorlGlobal_GetIdCardImage(int kind);

/* The number of the last swipe through the magnetic reader (the library's text; empty for a
 * stripe without a number). */
QUORL_API const char16_t *QUORL_CALL QuorlGlobal_MagneticCardGetNumber(void);

/* Barcodes decoded from an image (QR, Code 128, EAN-13 and the other common symbologies).
 * DiscernBarcode answers nonzero when at least one code was found; the codes of the last decode
 * are counted and fetched by index from 0, left to right (the library's text). */
QUORL_API int QUORL_CALL QuorlGlobal_InitBarcode(void);
QUORL_API int QUORL_CALL QuorlGlobal_DeinitBarcode(void);
QUORL_API int QUORL_CALL QuorlGlobal_DiscernBarcode(QuorlImage image);
QUORL_API int QUORL_CALL QuorlGlobal_GetBarcodeCount(void);
QUORL_API const char16_t *QUORL_CALL QuorlGlobal_GetBarcodeData(int index);

/* HTTP and FTP sessions: real requests to the session's address, each bounded by the rig's
 * transfer time-outs (connect and total). A creator answers null for an address that is not a
 * valid http/https (ftp/ftps) URL with a host. */
QUORL_API QuorlHttp QUORL_CALL QuorlGlobal_CreateHttp(const char16_t *url);
QUORL_API int QUORL_CALL QuorlHttp_Release(QuorlHttp http);
/* Multipart POST of the file to the session's address; field names the file's part ("file" when
 * empty). Nonzero when the server answered 2xx. option and user are recorded only. */
QUORL_API int QUORL_CALL QuorlHttp_UploadImageFile(QuorlHttp http, const char16_t *path, const char16_t *field,
                                                   int option, void *user);
QUORL_API QuorlFtp QUORL_CALL QuorlGlobal_CreateFtp(const char16_t *url);
QUORL_API int QUORL_CALL QuorlFtp_Release(QuorlFtp ftp);
/* Stores the local file in the session's folder under remoteName (the local file's name when
 * empty). mode, option and user are recorded only. */
QUORL_API int QUORL_CALL QuorlFtp_Upload(QuorlFtp ftp, int mode, const char16_t *path, const char16_t *remoteName,
                                         int option, void *user);
/* Makes the folder below the session's folder (an absolute folder from the server's root). */
QUORL_API int QUORL_CALL QuorlFtp_CreateDir(QuorlFtp ftp, const char16_t *folder);

/* Files. Deletes the file at path (either separator); nonzero when it was deleted. Safe to call
 * from any thread, like the memory calls. */
QUORL_API int QUORL_CALL QuorlGlobal_DelFile(const char16_t *path);

/* Full-page OCR. DiscernOcr (after InitOcr) recognises the image on the library's own thread (the
 * image may be released when the call returns), calling back (flag, value, user): flag 2 with a
 * progress value, flag 1 with 0 when the text is ready or -1 when the recognition failed. A new
 * recognition, StopOcrDiscern and DeinitOcr end a running one, and no callback follows their return.
 * StopOcrDiscern answers nonzero while OCR is initialised. GetOcrPlainText answers the text of the
 * last result (the caller's, given back with QuorlGlobal_DestroyString); SaveOcr writes that text as
 * a PDF (either separator; the folder must exist). mode and option are recorded only. */
typedef void(QUORL_CALL *QuorlOcrCallback)(int flag, int value, void *user);
QUORL_API int QUORL_CALL QuorlGlobal_InitOcr(void);
QUORL_API int QUORL_CALL QuorlGlobal_DeinitOcr(void);
QUORL_API int QUORL_CALL QuorlGlobal_StopOcrDiscern(void);
QUORL_API int QUORL_CALL QuorlGlobal_DiscernOcr(int mode, QuorlImage image, QuorlOcrCallback callback, void *user);
QUORL_API char16_t *QUORL_CALL QuorlGlobal_GetOcrPlainText(int option);
QUORL_API int QUORL_CALL QuorlGlobal_SaveOcr(const char16_t *path, int option);

/* Template OCR. A template file lists field names (format in platform/README.md); either separator.
 * DiscernTempl (after InitTemplOcr) recognises the image on the library's own thread;
 * WaitTemplDiscern returns when it has ended, within 10 s (then it is stopped and 0 answered).
 * GetTemplResult answers a new result template of the last recognition, or null. Field names and
 * values stay the library's; an index the template does not hold answers null. options are recorded
 * only. */
QUORL_API int QUORL_CALL QuorlGlobal_InitTemplOcr(void);
QUORL_API int QUORL_CALL QuorlGlobal_DeinitTemplOcr(void);
QUORL_API QuorlTempl QUORL_CALL QuorlGlobal_CreateTemplFromFile(const char16_t *path, int option);
QUORL_API int QUORL_CALL QuorlGlobal_DiscernTempl(QuorlImage image, QuorlTempl templ, int option1, int option2);
QUORL_API int QUORL_CALL QuorlGlobal_WaitTemplDiscern(void);
QUORL_API QuorlTempl QUORL_CALL QuorlGlobal_GetTemplResult(void);
QUORL_API int QUORL_CALL QuorlTempl_GetFieldCount(QuorlTempl templ);
QUORL_API const char16_t *QUORL_CALL QuorlTempl_GetFieldName(QuorlTempl templ, int index);
QUORL_API const char16_t *QUORL_CALL QuorlTempl_GetFieldResult(QuorlTempl templ, int index);
QUORL_API int QUORL_CALL QuorlTempl_Release(QuorlTempl templ);

/* Composition: new images, images from files, copying between images, whitening, deskewing and
 * book flattening. Rectangles are (left, top, width, height). */
/* A new image of that size filled white; colorMode is recorded only. Null for a size <= 0. */
QUORL_API QuorlImage QUORL_CALL QuorlGlobal_CreateImage(int width, int height, int colorMode);
/* The image file (either separator); flags are recorded only. Null when it cannot be loaded. */
QUORL_API QuorlImage QUORL_CALL QuorlGlobal_CreateImageFromFile(const char16_t *path, int flags);
/* The source rectangle of source is scaled into the destination rectangle of destination; what
 * falls outside destination is dropped. mode and opacity are recorded only. */
QUORL_API int QUORL_CALL QuorlImage_Blend(QuorlImage destination, QuorlRect destinationRect, QuorlImage source,
                                          QuorlRect sourceRect, int mode, int opacity);
/* The paper (the colour most corners share) turns white; the other arguments are recorded only. */
QUORL_API int QUORL_CALL QuorlImage_Whiten(QuorlImage image, int mode, int background, float strength, int radius,
                                           int level);
/* Size in pixels; 0 for a handle that is no image. */
QUORL_API int QUORL_CALL QuorlImage_GetWidth(QuorlImage image);
QUORL_API int QUORL_CALL QuorlImage_GetHeight(QuorlImage image);
/* The rig's pictures are never skewed: the image stays as it is. */
QUORL_API int QUORL_CALL QuorlImage_Deskew(QuorlImage image, int flags);
/* The spread in the input file is cut into its left and right page, written to the two output
 * files (format by extension). Nonzero when both were written. */
QUORL_API int QUORL_CALL QuorlGlobal_BookAutoFlat(const char16_t *input, const char16_t *leftOutput,
                                                  const char16_t *rightOutput, int mode, int option);

/* Typefaces and text. Colours are 0xRRGGBB; text is drawn with its top-left corner at (x, y).
 * A face the system lacks falls back to one that has the text's characters. A video keeps its own
 * copy of the typeface, which may be released right after the enabling call. */
QUORL_API QuorlFont QUORL_CALL QuorlGlobal_CreateTypeface(int height, int width, int escapement, int orientation,
                                                          int weight, int italic, int underline, int strikeOut,
                                                          const char16_t *face);
QUORL_API int QUORL_CALL QuorlFont_Release(QuorlFont font);
/* The current date and time ("yyyy-MM-dd hh:mm:ss") in every later frame and still of the video. */
QUORL_API int QUORL_CALL QuorlVideo_EnableDate(QuorlVideo video, QuorlFont font, int x, int y, int color, int option);
QUORL_API int QUORL_CALL QuorlVideo_DisableDate(QuorlVideo video);
/* The text in every later frame and still of the video. */
QUORL_API int QUORL_CALL QuorlVideo_EnableAddText(QuorlVideo video, QuorlFont font, int x, int y, const char16_t *text,
                                                  int color, int option);
QUORL_API int QUORL_CALL QuorlVideo_DisableAddText(QuorlVideo video);
/* option is recorded only. */
QUORL_API int QUORL_CALL QuorlImage_DrawText(QuorlImage image, QuorlFont font, int x, int y, const char16_t *text,
                                             int color, int option);

/* Fingerprint reader (after QuorlGlobal_InitBiokey). A running feature or template capture takes
 * the next finger laid on the reader and calls back once from the reader's thread (event 8 a
 * feature, 4 a template); the capture then ends. The image of the last finger and the data of the
 * last feature and template are new handles of the caller, or null when there is none. The verify
 * score is above 0 for a match. */
QUORL_API QuorlImage QUORL_CALL QuorlGlobal_GetBiokeyImage(void);
QUORL_API QuorlMemory QUORL_CALL QuorlGlobal_GetBiokeyFeatureData(void);
QUORL_API QuorlMemory QUORL_CALL QuorlGlobal_GetBiokeyTemplateData(void);
QUORL_API int QUORL_CALL QuorlGlobal_BiokeyVerify(QuorlMemory templ, QuorlMemory feature);

/* Liveness check of one visible-light and one infrared image (threshold and option as the caller
 * passes them, 30 and 0): 1 or 0 a live face, -1 none, other codes as the device reports them.
 * -1 when either image is null or released. */
QUORL_API int QUORL_CALL QuorlGlobal_DetectFaceLive(QuorlImage visible, QuorlImage infrared, int threshold, int option);

/* Face comparison (after QuorlGlobal_InitFaceDetect). The similarity score of the faces in the two
 * images, from 0 up; -1 when no comparison was possible (also for a handle that is no image). */
QUORL_API int QUORL_CALL QuorlGlobal_DiscernFaceDetect(QuorlImage reference, QuorlImage probe);
/* A new image decoded from the base64 text of an image file (JPEG, PNG, BMP); flags are recorded
 * only. Null when the text is no base64 or holds no image. */
QUORL_API QuorlImage QUORL_CALL QuorlGlobal_CreateImageFromBase64(const char16_t *base64, int flags);

#ifdef __cplusplus
}
#endif

#endif
