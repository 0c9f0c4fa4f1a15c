/* Card-reader layer: our stand-in on the simulated counter rig (the IC reader).
 *
 * Conventions (those of the reader plug-ins): caller-cleans calls; 0 or a length for success and
 * -1 for failure; text is copied as NUL-terminated UTF-8 into a caller buffer of
 * JXR_TEXT_BUFFER_SIZE bytes (longer text is cut at a character boundary); the callback comes
 * from the layer's own thread.
 */
#ifndef JXR_H
#define JXR_H

#define JXR_API __attribute__((visibility("default")))
#define JXR_TEXT_BUFFER_SIZE 256

#ifdef __cplusplus
extern "C" {
#endif

/* (type, sub, user): type 4 a CPU card (sub 0 contact, 1 contactless), 5 a social-security card
 * without a CPU application, 2 any other card. */
typedef void (*JxrReaderEventCallback)(int type, int sub, void *user);

enum {
    JXR_EVENT_OTHER_CARD = 2,
    JXR_EVENT_CPU_CARD = 4,
    JXR_EVENT_SOCIAL_CARD = 5,

    JXR_SOCIAL_NAME = 1,
    JXR_SOCIAL_NUMBER = 2
};

/* Opens the reader; 0, or -1 when it cannot be opened. Opening an open reader is a no-op. */
JXR_API int jxrInitReader(void);
/* Stops a running watch and closes the reader; -1 when it was not open. */
JXR_API int jxrDeinitReader(void);
/* Watches for cards: one callback per card laid on the reader. -1 when the reader is not open,
 * already watching, or callback is null. */
JXR_API int jxrReaderStart(JxrReaderEventCallback callback, void *user);
/* Stops the watch; no callback follows its return. -1 when none ran. */
JXR_API int jxrReaderStop(void);
/* Reads the card lying on the reader now: 1 when one was read, 0 when there is none, -1 when the
 * reader is not open. */
JXR_API int jxrReadIcCard(void);
/* Last card read: index JXR_SOCIAL_NAME or JXR_SOCIAL_NUMBER. Length + 1, or -1 when the card
 * carries no such value. A null buffer asks for the result only. */
JXR_API int jxrGetSocialCardData(int index, char *buffer);
/* Last card read: the bank card number without blanks. Length + 1, or -1 when there is none. */
JXR_API int jxrReaderGetCpuCreditCardNumber(char *buffer);
/* Stops the camera library's ID-card discern, which drives the same reader. -1 when none ran. */
JXR_API int jxrStopIdCardDiscern(void);

#ifdef __cplusplus
}
#endif

#endif
