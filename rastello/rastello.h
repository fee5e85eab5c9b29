/* rastello: the page rendering and image export library as its callers see it.
 *
 * librastello.so exports one symbol, rastello_ordinals, which hands out the
 * table of the six entry points in ordinal order (entry n-1 is ordinal n).
 * Everything here is plain C so that any caller can bind the library with
 * dlopen/dlsym and use these types. */
#ifndef RASTELLO_RASTELLO_H
#define RASTELLO_RASTELLO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A positive int naming one open document, from the OpenDocument call that
 * returned it until CloseDocument. Handles come from a table of live
 * documents and are never handed out twice in a process. */
typedef int DocumentHandle;

typedef enum ResultCode {
  ResultOk = 1,
  ErrorFileNotFound = -2,
  ErrorOpenFailed = -3,
  ErrorEncrypted = -4,
  ErrorPageRange = -5,
  ErrorCancelled = -6,
  /* ConvertPage, ConvertPageSet: a page's image was not written (its folder
   * or file could not be made, the encoder failed, the page is empty or too
   * large for the image object, something other than a regular file or a
   * link stands at its name). No part of that page's file is left; a set
   * still converts its later pages. CloseDocument: the pages of a
   * multi-page TIFF were written but the file could not take its name.
   * With this result errno holds the system's error that refused the file
   * or its folder (EACCES, ENOSPC, EDQUOT, EFBIG, EROFS, ...; for a set,
   * that of its first page not written), or 0 when no step of the system's
   * failed (the page could not be drawn or encoded). */
  ErrorWriteFailed = -7,
  /* Handle 0, and every handle that does not name an open document. */
  ErrorNullHandle = -10,
  ErrorUnknownOption = -11,
  ErrorUnknown = -99
} ResultCode;

typedef enum OptionId {
  OptionOutputFolder = 1,
  OptionBaseName = 2,
  OptionZoom = 3,
  OptionColour = 4,
  OptionOutputType = 5,
  OptionBitDepth = 6,
  OptionDpiX = 7,
  OptionDpiY = 8,
  OptionQuality = 9,
  OptionCompression = 10,
  OptionMultiPage = 11,
  OptionGrey = 12,
  OptionTargetWidth = 13,
  OptionTargetHeight = 14,
  OptionRotation = 15,
  OptionProgressCallback = 40,
  OptionCancelNotify = 91,
  OptionCancelQuery = 92,
  OptionIgnoredFlag = 93
} OptionId;

typedef enum OutputType {
  OutputBmp = 1,
  OutputEmf = 2,
  OutputWmf = 3,
  OutputJpeg = 4,
  OutputPng = 5,
  OutputGif = 6,
  OutputTiff = 7,
  OutputPcx = 8
} OutputType;

/* Callbacks. SetOption takes them through its pointer-sized value argument:
 *   SetOption(h, OptionProgressCallback, NULL, (intptr_t)&onProgress, userData)
 * The user data is handed back to the progress callback unchanged. */
typedef void (*ProgressCallback)(intptr_t userData, int percent);
/* Answering 2 cancels the conversion after the page just written. */
typedef int (*CancelQuery)(void);
/* Called with 0 once a conversion was cancelled. */
typedef void (*CancelNotify)(int zero);

/* The six entry points, ordinals 1 to 6. Integer options read `value` as an
 * int (values beyond the int range saturate); options 40, 91 and 92 read a
 * function pointer from it.
 * Different documents may be opened, set, converted and closed on different
 * threads at once; calls on one document are taken one at a time.
 * The library draws on one thread of its own per open document, named
 * "rastello-ahead", started by the first conversion that needs it and ended
 * by CloseDocument before it returns (a call on another thread that waits
 * for its turn on the document when it closes gets ErrorNullHandle).
 * CloseDocument called from a callback cannot end it while the call that
 * runs the callback still works on the document: the handle names no
 * document from then on, that call goes on to its end (ConvertPageSet
 * converts its remaining pages), and the document and its thread end
 * before that call returns; a multi-page TIFF takes its name then, and a
 * failure to do so is not reported.
 * While a page is written, that thread draws the next one, and it may still
 * be drawing when ConvertPage returns; a conversion of another page or at
 * other options, a cancel and CloseDocument abandon that page. The thread
 * leaves it at the page's next drawing operator, and before each fill,
 * stroke, image or form it draws, but an operator it has begun runs to its
 * end. The next conversion of the document and CloseDocument wait for it,
 * so they can take as long as the page's heaviest single operator: seconds
 * for one path of thousands of curves.
 * The thread also draws half of a lone page while the calling thread draws
 * the other. Callbacks are called on the calling thread only. */
typedef DocumentHandle (*OpenDocumentEntry)(const char* pdfPath, const char* ownerPassword,
                                            const char* userPassword);
typedef int (*GetPageCountEntry)(DocumentHandle handle);
typedef int (*SetOptionEntry)(DocumentHandle handle, int optionId, const char* text, intptr_t value,
                              intptr_t value2);
typedef int (*ConvertPageSetEntry)(DocumentHandle handle);
typedef int (*ConvertPageEntry)(DocumentHandle handle, int page, const char* name);
typedef int (*CloseDocumentEntry)(DocumentHandle handle);

enum {
  RastelloOrdinalOpenDocument = 1,
  RastelloOrdinalGetPageCount = 2,
  RastelloOrdinalSetOption = 3,
  RastelloOrdinalConvertPageSet = 4,
  RastelloOrdinalConvertPage = 5,
  RastelloOrdinalCloseDocument = 6,
  RastelloEntryCount = 6
};

/* The library's one exported symbol: stores the number of entries in *count
 * (when count is not null) and returns the entries in ordinal order. */
#define RASTELLO_ORDINALS_SYMBOL "rastello_ordinals"
typedef const void* const* (*RastelloOrdinalsFunction)(int* count);
const void* const* rastello_ordinals(int* count);

#ifdef __cplusplus
}
#endif

#endif /* RASTELLO_RASTELLO_H */
