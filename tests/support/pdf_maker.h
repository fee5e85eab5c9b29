// Builds small PDF files for tests, byte by byte, with a correct cross-reference
// table, so that every fixture is made by the test that uses it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct PdfImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes, top row first
};

// A stream object of a page's own, such as a pattern, a form or a soft mask.
struct PdfStream {
  std::string dictionary;  // its entries, without << >> and /Length
  std::string data;
};

struct PdfPage {
  double width = 612;
  double height = 792;
  // Content stream operators, e.g. "1 0 0 rg 72 72 144 144 re f".
  // Text may use the font /F1 (Helvetica); an image is drawn with /Im1 Do.
  std::string content;
  int rotate = 0;  // /Rotate entry; 0 writes none
  std::optional<std::array<double, 4>> cropBox;
  std::optional<PdfImage> image;  // available to the content as /Im1
  // More entries of the page's resource dictionary, e.g.
  // "/Shading << /Sh1 << ... >> >>". "@0", "@1", ... in them stand for
  // references to the page's streams; a stream's dictionary may refer to
  // the streams before it the same way.
  std::string resources;
  std::vector<PdfStream> streams;
};

// A complete PDF file with the given pages.
std::string MakePdf(const std::vector<PdfPage>& pages);

// A page with a line of text and a few coloured rectangles.
PdfPage TextPage(const std::string& text);
// A page that draws a colourful generated image over most of its area.
PdfPage ImagePage(int imageWidth = 64, int imageHeight = 48);

// Pages that take the engine a long time to draw: `count` filled curves,
// each looping over most of the page, one after another in the page's
// content; or the same curve drawn fanOut^depth times through `depth`
// levels of forms, each level drawing the one below it `fanOut` times.
PdfPage ManyCurvesPage(int count);
PdfPage CurvesInFormsPage(int fanOut, int depth);

}  // namespace testsupport
