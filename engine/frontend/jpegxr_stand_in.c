/* Debian's GhostPDL source has no JPEG-XR decoder. The XPS interpreter calls
 * these two in its place: decoding always fails, and the interpreter then
 * leaves the image brush out and goes on with the page. */
#include "engine/frontend/ghostpdl_hooks.h"

int xps_decode_jpegxr(struct xps_context_s* ctx, unsigned char* buf, int len,
                      struct xps_image_s* image) {
  (void)ctx;
  (void)buf;
  (void)len;
  (void)image;
  return -1;
}

int xps_jpegxr_has_alpha(struct xps_context_s* ctx, unsigned char* buf, int len) {
  (void)ctx;
  (void)buf;
  (void)len;
  return 0;
}
