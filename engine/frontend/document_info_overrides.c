/*
 * Holds the process-wide document information texts and rotation; RunFrontEnd empties them at the
 * start of each run, before the "-w" options of the first document fill them.
 */
#include "engine/frontend/document_info_overrides.h"

#include <string.h>

DocumentInfoOverrides gDocumentInfoOverrides;

void ClearDocumentInfoOverrides(void) {
  memset(gDocumentInfoOverrides.Producer, 0, kDocumentInfoTextSize);
  memset(gDocumentInfoOverrides.Title, 0, kDocumentInfoTextSize);
  memset(gDocumentInfoOverrides.Author, 0, kDocumentInfoTextSize);
  memset(gDocumentInfoOverrides.Subject, 0, kDocumentInfoTextSize);
  memset(gDocumentInfoOverrides.Keywords, 0, kDocumentInfoTextSize);
  memset(gDocumentInfoOverrides.Creator, 0, kDocumentInfoTextSize);
  gDocumentInfoOverrides.Rotate = 0;
}
