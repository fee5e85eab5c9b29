/* Our steps inside GhostPDL's XPS interpreter, at the start of each page. */
#define _GNU_SOURCE /* strtod_l */
#include <ctype.h>
#include <float.h>
#include <locale.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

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

/* The length of the decimal number at the start of `text` as XPS writes it
 * (a sign, digits with or without a fraction, and an exponent), after any
 * white space; 0 when there is none. What follows the number is left alone,
 * as the interpreter's own reading always did ("96px" is 96). Never a
 * hexadecimal number, an infinity or a NaN, which strtod would take too. */
static size_t DecimalNumberLength(const char* text) {
  const char* start = text;
  const char* mantissa_end;
  int digits = 0;
  int fraction = 0;
  while (isspace((unsigned char)*text)) ++text;
  if (*text == '+' || *text == '-') ++text;
  text = SkipDigits(text, &digits);
  if (*text == '.') text = SkipDigits(text + 1, &fraction);
  if (digits + fraction == 0) return 0;
  mantissa_end = text;
  if (*text == 'e' || *text == 'E') {
    ++text;
    if (*text == '+' || *text == '-') ++text;
    text = SkipDigits(text, &digits);
    /* "5e" or "5e+" is the number 5 and a text after it. */
    if (digits == 0) text = mantissa_end;
  }
  return (size_t)(text - start);
}

int brk_page_extent(const char* text, double* units) {
  /* The decimal point is '.' whatever locale the process runs in. */
  static locale_t numbers = (locale_t)0;
  size_t length;
  char* number;
  double value;
  if (text == NULL || (length = DecimalNumberLength(text)) == 0) return -1;
  if (numbers == (locale_t)0) numbers = newlocale(LC_NUMERIC_MASK, "C", (locale_t)0);
  if (numbers == (locale_t)0) return -1;
  /* strtod reads only the number found above, never a longer text. */
  number = strndup(text, length);
  if (number == NULL) return -1;
  value = strtod_l(number, NULL, numbers);
  free(number);
  /* XPS sizes are at least 1; the device takes the size in points as a
   * float. */
  if (!isfinite(value) || value < 1 || value / 96.0 * 72.0 > FLT_MAX) return -1;
  *units = value;
  return 0;
}
