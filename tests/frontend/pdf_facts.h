// What independent readers say about a PDF file.
#pragma once

#include <map>
#include <string>
#include <vector>

struct PageFacts {
  double width = 0;  // points, as pdfinfo reports the media box
  double height = 0;
  int rotation = 0;  // as pdfinfo reports it
};

struct PdfFacts {
  bool valid = false;                       // qpdf --check finds no error
  int pageCount = -1;                       // qpdf --show-npages
  std::vector<PageFacts> pages;             // pdfinfo, page by page
  std::map<std::string, std::string> info;  // the document information, key ("/Title") to value
};

PdfFacts InspectPdf(const std::string& path);

// An image XObject of a PDF as qpdf shows its stream dictionary.
struct ImageObject {
  std::string colorSpace;  // "/DeviceRGB", or "" when it is not a name
  int bitsPerComponent = 0;
  std::string filter;  // "/FlateDecode", "" when the data is stored as it is
};
std::vector<ImageObject> ImageObjects(const std::string& path);

// The page rendered by pdftoppm at 72 dpi: width, height and RGB bytes.
struct RenderedPage {
  int width = 0;
  int height = 0;
  std::string rgb;
  // The colour at (x, y) as 0xRRGGBB.
  unsigned Pixel(int x, int y) const;
};
RenderedPage RenderPage(const std::string& pdfPath, int page, const std::string& workFolder);
