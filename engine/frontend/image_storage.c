/* Which images the PDF writer stores as they are, and how it compresses the
 * others. */
#include <stdlib.h>
#include <zlib.h>

#include "engine/frontend/ghostpdl_hooks.h"

/* Only one front-end run is in progress at a time: the state of the PDF
 * being written is process-wide. */

/* The decoded bytes of the images stored as they are in the PDF. */
static long long gUnencodedImageBytes;
/* How many decoded bytes of images that Flate barely shrinks the PDF may
 * hold as they are, in all. */
static long long gIncompressibleImageRoom;

/* The samples of the image the interpreter is drawing, while the writer
 * decides how to store it. */
static struct {
  const unsigned char* samples;
  int width;
  int height;
  int rowBytes;
} gDrawnImage;

void brk_start_image_budget(long long incompressibleRoom) {
  gUnencodedImageBytes = 0;
  gIncompressibleImageRoom = incompressibleRoom;
  gDrawnImage.samples = NULL;
}

void brk_note_image_samples(const unsigned char* samples, int width, int height, int rowBytes) {
  gDrawnImage.samples = samples;
  gDrawnImage.width = width;
  gDrawnImage.height = height;
  gDrawnImage.rowBytes = rowBytes;
}

/* Zlib's fastest level with matches of runs alone, behind the writer's PNG
 * predictor: four times as fast as its default level, at 1.5 times its
 * size on a scanned page; and an image of one colour still shrinks a
 * thousandfold, where the fastest level's usual matching stops at 226 to 1. */
enum { kLevel = 1, kStrategy = Z_RLE };

/* Rows of an image that the estimate below compresses, spread evenly over
 * it: enough to see its kind of content, a small part of a large image. */
enum { kSampledRows = 256 };

/* The bytes that the writer's compression (the PNG predictor that takes
 * each sample's left neighbour, then kLevel and kStrategy) would make of
 * the sampled rows, per byte of those rows; 0 when it cannot be told. */
static double CompressedShare(const unsigned char* samples, int rowBytes, int height,
                              int pixelBytes) {
  unsigned char* filtered = malloc((size_t)rowBytes + 1);
  unsigned char* out = malloc(1 << 16);
  z_stream zlib = {0};
  double share = 0;
  if (filtered == NULL || out == NULL ||
      deflateInit2(&zlib, kLevel, Z_DEFLATED, 15, 8, kStrategy) != Z_OK) {
    free(filtered);
    free(out);
    return 0;
  }
  const int step = height > kSampledRows ? height / kSampledRows : 1;
  long long in = 0, made = 0;
  int status = Z_OK;
  for (int y = 0; y < height && status == Z_OK; y += step) {
    const unsigned char* row = samples + (size_t)y * rowBytes;
    filtered[0] = 1; /* the predictor's tag for "left neighbour" */
    for (int i = 0; i < rowBytes; ++i)
      filtered[1 + i] = (unsigned char)(row[i] - (i >= pixelBytes ? row[i - pixelBytes] : 0));
    zlib.next_in = filtered;
    zlib.avail_in = (uInt)rowBytes + 1;
    in += rowBytes + 1;
    const int last = y + step >= height;
    do {
      zlib.next_out = out;
      zlib.avail_out = 1 << 16;
      status = deflate(&zlib, last ? Z_FINISH : Z_NO_FLUSH);
      made += (1 << 16) - zlib.avail_out;
    } while (status == Z_OK && zlib.avail_out == 0);
  }
  if (status == Z_STREAM_END) share = (double)made / (double)in;
  deflateEnd(&zlib);
  free(filtered);
  free(out);
  return share;
}

/* Whether the image being drawn is the one the writer is about to store and
 * Flate would keep more than two thirds of its bytes (of a photograph with
 * grain it keeps four fifths, of a scanned page of text a fifth): the
 * library would then spend longer inflating it than drawing it, for a third
 * of its room saved at most. */
static int FlateBarelyShrinks(int width, int height, int components, int bits) {
  const long long rowBytes = ((long long)width * components * bits + 7) / 8;
  if (gDrawnImage.samples == NULL || gDrawnImage.width != width || gDrawnImage.height != height ||
      gDrawnImage.rowBytes != rowBytes || bits < 8)
    return 0;
  const int pixelBytes = components * bits / 8;
  return CompressedShare(gDrawnImage.samples, (int)rowBytes, height, pixelBytes) > 2.0 / 3.0;
}

int brk_image_compression(int width, int height, int components, int bits, int* level,
                          int* strategy) {
  if (width <= 0 || height <= 0) return 0; /* no samples to store */
  const long long bytes = ((long long)width * components * bits + 7) / 8 * height;
  const int fits = bytes <= kUnencodedImageBudget - gUnencodedImageBytes ||
                   (bytes <= gIncompressibleImageRoom - gUnencodedImageBytes &&
                    FlateBarelyShrinks(width, height, components, bits));
  if (fits) {
    gUnencodedImageBytes += bytes;
    return 0;
  }
  *level = kLevel;
  *strategy = kStrategy;
  return 1;
}
