/* The caller's header must stay plain C: this file is compiled as C with the
 * library's tests and binds the entry types the way a C caller would. */
#include <string.h>

#include "rastello/rastello.h"

static void OnProgress(intptr_t userData, int percent) {
  (void)userData;
  (void)percent;
}

int rastello_header_is_c(const void* const* entries) {
  /* ISO C has no cast from a data pointer to a function pointer; the table's
   * entries are copied into their function types, as with dlsym. */
  SetOptionEntry setOption;
  memcpy(&setOption, &entries[RastelloOrdinalSetOption - 1], sizeof setOption);
  ProgressCallback progress = OnProgress;
  OutputType type = OutputPng;
  return setOption != 0 && progress != 0 && type == 5 && ResultOk == 1;
}
