/* The document information and page rotation that the front end's "-w"
 * option sets and the PDF writer puts into the PDF. One set for the whole
 * process: only one front-end run may be in progress at a time. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

enum { kDocumentInfoTextSize = 200 }; /* 199 characters and the terminating NUL */

typedef struct DocumentInfoOverrides {
  char Title[kDocumentInfoTextSize];
  char Author[kDocumentInfoTextSize];
  char Subject[kDocumentInfoTextSize];
  char Keywords[kDocumentInfoTextSize];
  char Creator[kDocumentInfoTextSize];
  char Producer[kDocumentInfoTextSize];
  int Rotate; /* degrees; only values above 0 reach the page objects */
} DocumentInfoOverrides;

extern DocumentInfoOverrides gDocumentInfoOverrides;

/* Sets every text to NUL bytes and the rotation to 0. */
void ClearDocumentInfoOverrides(void);

#ifdef __cplusplus
}
#endif
