/* Our steps inside GhostPDL's PDF writer. */
#include "engine/frontend/ghostpdl_hooks.h"

#include <string.h>
#include <unistd.h>

#include "engine/frontend/document_info_overrides.h"

/* GhostPDL's own functions, declared as its headers do (the build checks
 * that those declarations are unchanged). */
int cos_dict_put_c_key_string(struct cos_dict_s* pcd, const char* key, const unsigned char* data,
                              unsigned int size);
const char* pprintd1(struct stream_s* s, const char* format, int v);

static void PutText(struct cos_dict_s* info, const char* key, const char* field) {
  /* Only the text goes in, never the NUL bytes behind it: the writer would
   * turn them into a broken value. */
  size_t length = strnlen(field, kDocumentInfoTextSize);
  if (length > 0) {
    /* A failed put leaves the entry out; nothing else depends on it. */
    (void)cos_dict_put_c_key_string(info, key, (const unsigned char*)field, (unsigned int)length);
  }
}

void brk_put_document_info(struct cos_dict_s* info) {
  PutText(info, "/Title", gDocumentInfoOverrides.Title);
  PutText(info, "/Author", gDocumentInfoOverrides.Author);
  PutText(info, "/Subject", gDocumentInfoOverrides.Subject);
  PutText(info, "/Keywords", gDocumentInfoOverrides.Keywords);
  PutText(info, "/Creator", gDocumentInfoOverrides.Creator);
  PutText(info, "/Producer", gDocumentInfoOverrides.Producer);
}

void brk_write_page_rotation(struct stream_s* s) {
  /* No line break: "/Parent" follows directly. */
  if (gDocumentInfoOverrides.Rotate > 0) pprintd1(s, "/Rotate %d", gDocumentInfoOverrides.Rotate);
}

void brk_release_written_streams(FILE* file) {
  if (file == NULL) return;
  /* Nothing reads the file again. A failure leaves its space in use until
   * the writer removes the file, as it did without this step. */
  int ignored = ftruncate(fileno(file), 0);
  (void)ignored;
}
