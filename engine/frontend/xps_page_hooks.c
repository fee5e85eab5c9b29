/* Our steps inside GhostPDL's XPS interpreter, at the start of each page. */
#define _GNU_SOURCE /* strtod_l */
#include <ctype.h>
#include <float.h>
#include <locale.h>
#include <math.h>
#include <stdlib.h>

#include "engine/frontend/ghostpdl_hooks.h"

/* Skips the digits at `text`; how many there were in *count. */
static const char* SkipDigits(const char* text, int* count) {
  *count = 0;
  while (*text >= '0' && *text <= '9') {
    ++text;
    ++*count;
  }
  return text;
}

/* Whether `text` is one decimal number as XPS writes it, with white space
 * around it at most: a sign, digits with or without a fraction, and an
 * exponent. Never a hexadecimal number, an infinity or a NaN, which strtod
 * would take too. */
static int IsDecimalNumber(const char* text) {
  int digits = 0;
  int fraction = 0;
  while (isspace((unsigned char)*text)) ++text;
  if (*text == '+' || *text == '-') ++text;
  text = SkipDigits(text, &digits);
  if (*text == '.') text = SkipDigits(text + 1, &fraction);
  if (digits + fraction == 0) return 0;
  if (*text == 'e' || *text == 'E') {
    ++text;
    if (*text == '+' || *text == '-') ++text;
    text = SkipDigits(text, &digits);
    if (digits == 0) return 0;
  }
  while (isspace((unsigned char)*text)) ++text;
  return *text == '\0';
}

int brk_page_extent(const char* text, double* units) {
  /* The decimal point is '.' whatever locale the process runs in. */
  static locale_t numbers = (locale_t)0;
  double value;
  if (text == NULL || !IsDecimalNumber(text)) return -1;
  if (numbers == (locale_t)0) numbers = newlocale(LC_NUMERIC_MASK, "C", (locale_t)0);
  if (numbers == (locale_t)0) return -1;
  value = strtod_l(text, NULL, numbers);
  /* XPS sizes are at least 1; the device takes the size in points as a
   * float. */
  if (!isfinite(value) || value < 1 || value / 96.0 * 72.0 > FLT_MAX) return -1;
  *units = value;
  return 0;
}
