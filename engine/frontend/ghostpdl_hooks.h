/* Functions of ours that GhostPDL calls. The build of GhostPDL
 * (scripts/setup.d/50-ghostpdl) replaces steps of its PDF writer with calls
 * to brk_put_document_info, brk_write_page_rotation, brk_image_compression
 * and brk_release_written_streams (our front end starts the image budget
 * for each run), has its XPS interpreter show brk_note_image_samples each
 * image it draws and read the size of each page through brk_page_extent,
 * and lets its front end report errors through brk_note_document_error and
 * brk_note_device_close; its XPS interpreter calls the last two for JPEG-XR
 * images. The types stay opaque here: only pointers pass through. */
#pragma once

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

struct cos_dict_s;
struct stream_s;
struct xps_context_s;
struct xps_image_s;

/* At the start of each PDF, in place of the default producer: puts each
 * non-empty text of the overrides into the document information. */
void brk_put_document_info(struct cos_dict_s* info);

/* In each page object, in place of the orientation entry: writes
 * "/Rotate %d" when the override's rotation is above 0. */
void brk_write_page_rotation(struct stream_s* s);

/* Images stored as they are spare the front end compressing them and the
 * library inflating them again, but they cost the temporary folder their
 * decoded size: a page scanned at 600 dpi is 100 MB. The images of one PDF
 * are stored so up to this many decoded bytes in all; each image beyond is
 * compressed losslessly, with a fast setting of Flate, unless Flate would
 * barely shrink it (a photograph with grain) and the PDF has room for it
 * (brk_start_image_budget). */
enum { kUnencodedImageBudget = 64 << 20 };

/* For each image the PDF writer is about to store (before its samples
 * arrive): 0 to store it as it is, which counts it against the budget, or 1
 * when it comes neither within the budget nor within the room for images
 * that Flate barely shrinks, with zlib's level and strategy to compress it
 * with. */
int brk_image_compression(int width, int height, int components, int bits, int* level,
                          int* strategy);

/* Starts the next PDF: the whole budget again, and `incompressibleRoom`:
 * beyond the budget, images that Flate would barely shrink are stored as
 * they are too, while the decoded bytes of all the images stored as they
 * are stay within it. The front end calls it at the start of every run. */
void brk_start_image_budget(long long incompressibleRoom);

/* The XPS interpreter, just before it hands an image to the writer and
 * with its decoded samples (rows of `rowBytes` bytes one after another):
 * the writer's choice for an image of that size can look at them. A null
 * `samples` once the writer has begun the image: the samples are not
 * looked at again. */
void brk_note_image_samples(const unsigned char* samples, int width, int height, int rowBytes);

/* At the end of a PDF, once the writer has copied every resource out of its
 * streams file (an open temporary file that it removes only later): frees
 * the file's space before the writer copies the resources again, into the
 * PDF. */
void brk_release_written_streams(FILE* file);

/* GhostPDL's front end calls this when an input file ends in an error (it
 * writes "Warning interpreter exited with error code %d" and goes on). */
void brk_note_document_error(int code);

/* GhostPDL's front end calls this with the result of closing its device at
 * the end of the run, which it otherwise drops: the PDF writer reports a
 * file it could not finish (a full disk) there. */
void brk_note_device_close(int code);

/* The XPS interpreter calls this for a FixedPage's Width and for its Height
 * (in place of atoi, which reads "1e6" as 1): 0 with the size in XPS units
 * (1/96 inch) in *units when `text` starts with a decimal number of at
 * least 1 whose size in points a float holds, or -1, which fails the
 * page. */
int brk_page_extent(const char* text, double* units);

/* JPEG-XR stand-in: every such image fails to decode and is left out. */
int xps_decode_jpegxr(struct xps_context_s* ctx, unsigned char* buf, int len,
                      struct xps_image_s* image);
int xps_jpegxr_has_alpha(struct xps_context_s* ctx, unsigned char* buf, int len);

#ifdef __cplusplus
}
#endif
