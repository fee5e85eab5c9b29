/* A stand-in for librastello.so: the same single exported table of entry
 * points, whose entries record every call and answer as the test set them
 * up. Built twice: complete, and without ordinal 4 (STAND_IN_WITHOUT_PAGE_SET). */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "rastello/rastello.h"

#define EXPORT __attribute__((visibility("default")))

enum { kHandle = 7, kRecordSize = 1 << 16 };

static char record[kRecordSize];
static size_t recorded;
static int openResult = kHandle;
static int pageCount = 1;
static int failingPage;
static int closeResult = ResultOk;

static void Record(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = vsnprintf(record + recorded, kRecordSize - recorded, format, args);
  va_end(args);
  if (length > 0) recorded += (size_t)length < kRecordSize - recorded ? (size_t)length : 0;
}

/* Sets the answers and empties the record: OpenDocument gives `open`,
 * GetPageCount `pages`, ConvertPage ErrorWriteFailed for page `failing`
 * (0: none) and ResultOk for every other page. */
EXPORT void stand_in_reset(int open, int pages, int failing) {
  openResult = open;
  pageCount = pages;
  failingPage = failing;
  closeResult = ResultOk;
  recorded = 0;
  record[0] = '\0';
}

/* CloseDocument gives `result` until the next reset. */
EXPORT void stand_in_close_result(int result) { closeResult = result; }

/* One line per call, in the order of the calls. */
EXPORT const char* stand_in_record(void) { return record; }

static DocumentHandle OpenDocument(const char* pdfPath, const char* owner, const char* user) {
  Record("OpenDocument %s %s %s\n", pdfPath != NULL ? "path" : "null",
         owner != NULL ? owner : "null", user != NULL ? user : "null");
  return openResult;
}

static int GetPageCount(DocumentHandle handle) {
  Record("GetPageCount %d\n", handle);
  return pageCount;
}

static int SetOption(DocumentHandle handle, int id, const char* text, intptr_t value,
                     intptr_t value2) {
  Record("SetOption %d %d %s %ld %ld\n", handle, id, text != NULL ? text : "null", (long)value,
         (long)value2);
  return ResultOk;
}

__attribute__((unused)) static int ConvertPageSet(DocumentHandle handle) {
  Record("ConvertPageSet %d\n", handle);
  return ResultOk;
}

static int ConvertPage(DocumentHandle handle, int page, const char* name) {
  Record("ConvertPage %d %d %s\n", handle, page, name != NULL ? name : "null");
  return page == failingPage ? ErrorWriteFailed : ResultOk;
}

static int CloseDocument(DocumentHandle handle) {
  Record("CloseDocument %d\n", handle);
  return closeResult;
}

/* The table holds function addresses as object pointers, as the library's does. */
#define ENTRY(function) ((const void*)(uintptr_t)(function))
#ifdef STAND_IN_WITHOUT_PAGE_SET
#define PAGE_SET_ENTRY NULL
#else
#define PAGE_SET_ENTRY ENTRY(ConvertPageSet)
#endif

static const void* kEntries[RastelloEntryCount];

EXPORT const void* const* rastello_ordinals(int* count) {
  kEntries[0] = ENTRY(OpenDocument);
  kEntries[1] = ENTRY(GetPageCount);
  kEntries[2] = ENTRY(SetOption);
  kEntries[3] = PAGE_SET_ENTRY;
  kEntries[4] = ENTRY(ConvertPage);
  kEntries[5] = ENTRY(CloseDocument);
  if (count != NULL) *count = RastelloEntryCount;
  return kEntries;
}
