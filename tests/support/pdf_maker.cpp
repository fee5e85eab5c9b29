/*
 * Writes a PDF file as text: PdfBuilder numbers objects in the order they are reserved and, in
 * Finish, lays them out with a byte-exact cross-reference table and trailer. MakePdf reserves the
 * catalog and page tree as objects 1 and 2 before their contents are known, adds the shared
 * Helvetica font as object 3, then adds each page's image, its own streams, its content stream and
 * its page dictionary, and fills in the page tree and catalog last. The page builders below only
 * fill PdfPage fields.
 */
#include "tests/support/pdf_maker.h"

#include <cstdio>
#include <sstream>

namespace testsupport {

namespace {

std::string Number(double value) {
  char buffer[64];
  // Fixed four decimals never fall into exponent form, so 612 is written as 612.0000.
  std::snprintf(buffer, sizeof buffer, "%.4f", value);
  return buffer;
}

class PdfBuilder {
 public:
  // Reserves an object number; its body is set later.
  int Reserve() {
    bodies_.emplace_back();
    // Object numbers start at 1, one above their index in bodies_.
    return static_cast<int>(bodies_.size());
  }
  void Set(int number, std::string body) { bodies_[number - 1] = std::move(body); }
  int Add(std::string body) {
    const int number = Reserve();
    Set(number, std::move(body));
    return number;
  }
  std::string Finish(int root) const {
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < bodies_.size(); ++i) {
      // The offset is taken before the object is written, because the table must point at the
      // first byte of its "n 0 obj" line.
      offsets.push_back(out.size());
      out += std::to_string(i + 1) + " 0 obj\n" + bodies_[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    // Entry 0 is the free head of the list, so the table and /Size count one more than the
    // objects.
    out += "xref\n0 " + std::to_string(bodies_.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
      char line[32];
      // Every entry is exactly 20 bytes: ten-digit offset, space, five-digit generation, space, n,
      // space, newline.
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
      out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(bodies_.size() + 1) + " /Root " +
           std::to_string(root) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
  }

 private:
  std::vector<std::string> bodies_;
};

std::string Stream(const std::string& dictionary, const std::string& data) {
  // /Length counts only data; the newline before endstream is not part of it.
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// `text` with every "@k" replaced by a reference to objects[k], the larger
// numbers first so that "@1" does not take the start of "@12".
std::string WithReferences(std::string text, const std::vector<int>& objects) {
  for (size_t k = objects.size(); k-- > 0;) {
    const std::string token = "@" + std::to_string(k);
    const std::string reference = std::to_string(objects[k]) + " 0 R";
    for (size_t at = text.find(token); at != std::string::npos;
         at = text.find(token, at + reference.size())) {
      text.replace(at, token.size(), reference);
    }
  }
  return text;
}

}  // namespace

std::string MakePdf(const std::vector<PdfPage>& pages) {
  PdfBuilder pdf;
  const int catalog = pdf.Reserve();
  const int pagesNode = pdf.Reserve();
  const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  std::string kids;
  for (const PdfPage& page : pages) {
    std::string xobjects;
    if (page.image) {
      const PdfImage& image = *page.image;
      const int imageObject = pdf.Add(Stream(
          "/Type /XObject /Subtype /Image /Width " + std::to_string(image.width) + " /Height " +
              std::to_string(image.height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8",
          std::string(image.rgb.begin(), image.rgb.end())));
      xobjects = " /XObject << /Im1 " + std::to_string(imageObject) + " 0 R >>";
    }
    std::vector<int> streams;
    for (const PdfStream& stream : page.streams) {
      // Only the streams added so far are passed, so a stream's dictionary can refer only to the
      // streams before it.
      streams.push_back(pdf.Add(Stream(WithReferences(stream.dictionary, streams), stream.data)));
    }
    const int content = pdf.Add(Stream("", page.content));
    std::string dictionary = "<< /Type /Page /Parent " + std::to_string(pagesNode) +
                             " 0 R /MediaBox [0 0 " + Number(page.width) + " " +
                             Number(page.height) + "]";
    if (page.cropBox) {
      const auto& box = *page.cropBox;
      dictionary += " /CropBox [" + Number(box[0]) + " " + Number(box[1]) + " " + Number(box[2]) +
                    " " + Number(box[3]) + "]";
    }
    if (page.rotate != 0) dictionary += " /Rotate " + std::to_string(page.rotate);
    dictionary += " /Resources << /Font << /F1 " + std::to_string(font) + " 0 R >>" + xobjects +
                  " " + WithReferences(page.resources, streams) + " >> /Contents " +
                  std::to_string(content) + " 0 R >>";
    kids += std::to_string(pdf.Add(dictionary)) + " 0 R ";
  }
  pdf.Set(pagesNode,
          "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  pdf.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pagesNode) + " 0 R >>");
  return pdf.Finish(catalog);
}

PdfPage TextPage(const std::string& text) {
  PdfPage page;
  // The text goes between the parentheses unescaped, so it must be valid literal-string content:
  // balanced parentheses and no stray backslash.
  page.content =
      "1 0 0 rg 72 600 200 100 re f\n"
      "0 0 1 rg 300 400 150 150 re f\n"
      "0 0.5 0 RG 4 w 72 300 m 540 200 l S\n"
      "0 g BT /F1 24 Tf 72 720 Td (" +
      text + ") Tj ET\n";
  return page;
}

PdfPage ImagePage(int imageWidth, int imageHeight) {
  PdfImage image;
  image.width = imageWidth;
  image.height = imageHeight;
  image.rgb.resize(static_cast<size_t>(imageWidth) * imageHeight * 3);
  for (int y = 0; y < imageHeight; ++y) {
    for (int x = 0; x < imageWidth; ++x) {
      uint8_t* pixel = &image.rgb[(static_cast<size_t>(y) * imageWidth + x) * 3];
      // Red runs from 0 at the left to 255 at the right edge, e.g. x = 32 of 64 gives 32 * 255 /
      // 63 = 129; the divisor falls back to 1 for a one-pixel-wide image. Blue alternates in 8 by
      // 8 squares.
      pixel[0] = static_cast<uint8_t>(x * 255 / (imageWidth > 1 ? imageWidth - 1 : 1));
      pixel[1] = static_cast<uint8_t>(y * 255 / (imageHeight > 1 ? imageHeight - 1 : 1));
      pixel[2] = static_cast<uint8_t>(((x / 8 + y / 8) % 2) * 255);
    }
  }
  PdfPage page;
  page.image = std::move(image);
  // Draws the image 468 by 351 points with its corner at (72, 300); 468 / 351 = 4 / 3, the shape
  // of the default 64 by 48 image.
  page.content = "q 468 0 0 351 72 300 cm /Im1 Do Q\n";
  return page;
}

namespace {

// A filled curve that crosses itself and loops over most of a Letter page
// from (x, y), in the colour of `index`.
std::string LoopingCurve(int index, int x, int y) {
  char text[256];
  // Colour components cycle with index: index 1 gives 37/255, 91/255 and 53/255. The second curve
  // ends back at (x, y), closing the shape.
  std::snprintf(
      text, sizeof text, "%.3f %.3f %.3f rg %d %d m %d %d %d %d %d %d c %d %d %d %d %d %d c f\n",
      index * 37 % 255 / 255.0, index * 91 % 255 / 255.0, index * 53 % 255 / 255.0, x, y, x + 600,
      y + 50, x - 300, y + 700, x + 100, y - 100, x + 300, y + 400, x - 200, y - 400, x, y);
  return text;
}

}  // namespace

PdfPage ManyCurvesPage(int count) {
  PdfPage page;
  // Start points spread over x = i * 13 % 500 and y = i * 29 % 700.
  for (int i = 0; i < count; ++i) page.content += LoopingCurve(i, i * 13 % 500, i * 29 % 700);
  return page;
}

PdfPage CurvesInFormsPage(int fanOut, int depth) {
  PdfPage page;
  // The box holds the curve drawn from (200, 200), whose points run from -200 to 900 on each axis,
  // so no form clips it.
  const std::string form = "/Type /XObject /Subtype /Form /BBox [-1000 -1000 2000 2000]";
  page.streams.push_back({form, LoopingCurve(1, 200, 200)});
  std::string repeated;
  // The stream for level n is /Fn and draws /F(n-1) fanOut times; the last level becomes the page
  // content instead of a stream. With fanOut 2 and depth 3: F0 is the curve, F1 and F2 each draw
  // the one below twice, and the page draws F2 twice, 8 curves in all.
  for (int level = 1; level <= depth; ++level) {
    repeated.clear();
    const std::string below = "/F" + std::to_string(level - 1);
    for (int i = 0; i < fanOut; ++i) repeated += below + " Do\n";
    if (level == depth) break;
    page.streams.push_back(
        {form + " /Resources << /XObject << " + below + " @" + std::to_string(level - 1) + " >> >>",
         repeated});
  }
  const int top = depth - 1;
  page.resources = "/XObject << /F" + std::to_string(top) + " @" + std::to_string(top) + " >>";
  page.content = repeated;
  return page;
}

}  // namespace testsupport
