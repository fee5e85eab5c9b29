/*
 * Gathers facts about a PDF by running command-line readers (qpdf, pdfinfo, pdftoppm) and parsing
 * their text output with regular expressions. InspectPdf takes validity and page count from qpdf,
 * page sizes and rotations from pdfinfo, and the information dictionary from qpdf's JSON view of
 * the object the trailer's /Info names. ImageObjects picks image dictionaries out of qpdf's JSON
 * of all objects, and RenderPage reads the PPM file pdftoppm writes, whose pixels
 * RenderedPage::Pixel looks up.
 */
#include "tests/frontend/pdf_facts.h"

#include <iterator>
#include <regex>
#include <sstream>

#include "tests/support/test_files.h"

using testsupport::ReadFile;
using testsupport::RunCommand;

namespace {

void ReadPageFacts(const std::string& path, PdfFacts& facts) {
  const std::string out = RunCommand({"pdfinfo", "-f", "1", "-l", "100000", path});
  static const std::regex size(R"(^Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+) pts)");
  static const std::regex rot(R"(^Page\s+(\d+) rot:\s+(-?\d+))");
  std::istringstream lines(out);
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (std::regex_search(line, m, size)) {
      // A size line opens a new page with rotation 0; the rot line for that page then sets it, and
      // a rot line before any size line is ignored.
      facts.pages.push_back({std::stod(m[2]), std::stod(m[3]), 0});
    } else if (std::regex_search(line, m, rot) && !facts.pages.empty()) {
      facts.pages.back().rotation = std::stoi(m[2]);
    }
  }
}

void ReadInfo(const std::string& path, PdfFacts& facts) {
  const std::string trailer = RunCommand({"qpdf", "--show-object=trailer", path});
  std::smatch m;
  static const std::regex infoRef(R"(/Info (\d+) 0 R)");
  // With no /Info reference in the trailer, the info map stays empty.
  if (!std::regex_search(trailer, m, infoRef)) return;
  const std::string json =
      RunCommand({"qpdf", "--json=2", "--json-key=qpdf", "--json-object=" + m[1].str(), path});
  static const std::regex entry(R"re(^\s*"(/[A-Za-z]+)": "(.*?)",?$)re");
  std::istringstream lines(json);
  std::string line;
  while (std::getline(lines, line)) {
    // Only entries whose string value sits on one line are kept: a line such as "/Title":
    // "Report", gives info["/Title"] = "Report".
    if (std::regex_search(line, m, entry)) facts.info[m[1]] = m[2];
  }
}

}  // namespace

PdfFacts InspectPdf(const std::string& path) {
  PdfFacts facts;
  int status = -1;
  RunCommand({"qpdf", "--check", path}, &status);
  facts.valid = status == 0;
  const std::string count = RunCommand({"qpdf", "--show-npages", path}, &status);
  // When qpdf fails, pageCount keeps its -1.
  if (status == 0) facts.pageCount = std::stoi(count);
  ReadPageFacts(path, facts);
  ReadInfo(path, facts);
  return facts;
}

std::vector<ImageObject> ImageObjects(const std::string& path) {
  const std::string json =
      RunCommand({"qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=none", path});
  // Each object's text runs from its "obj:N G R" key to the next one.
  static const std::regex key(R"re("obj:\d+ \d+ R")re");
  static const std::regex colorSpace(R"re("/ColorSpace": "(/\w+)")re");
  static const std::regex bits(R"re("/BitsPerComponent": (\d+))re");
  static const std::regex filter(R"re("/Filter": "?(/\w+|\[[^\]]*\]))re");
  std::vector<ImageObject> images;
  auto object = std::sregex_iterator(json.begin(), json.end(), key);
  for (const auto end = std::sregex_iterator(); object != end;) {
    const auto from = object->suffix().first;
    const auto next = std::next(object);
    // The last object's text runs to the end of the JSON.
    const auto to = next == end ? json.end() : (*next)[0].first;
    const std::string text(from, to);
    object = next;
    if (text.find("\"/Subtype\": \"/Image\"") == std::string::npos) continue;
    ImageObject image;
    std::smatch m;
    if (std::regex_search(text, m, colorSpace)) image.colorSpace = m[1];
    if (std::regex_search(text, m, bits)) image.bitsPerComponent = std::stoi(m[1]);
    if (std::regex_search(text, m, filter)) image.filter = m[1];
    images.push_back(image);
  }
  return images;
}

unsigned RenderedPage::Pixel(int x, int y) const {
  const size_t at = (static_cast<size_t>(y) * width + x) * 3;
  // Coordinates outside the page or a short buffer give 0xFFFFFFFF, which no 0xRRGGBB colour
  // equals; for a width of 4, pixel (2, 1) starts at byte (1 * 4 + 2) * 3 = 18.
  if (x < 0 || y < 0 || x >= width || y >= height || at + 2 >= rgb.size()) return 0xFFFFFFFFu;
  auto byte = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(rgb[i])); };
  return (byte(at) << 16) | (byte(at + 1) << 8) | byte(at + 2);
}

RenderedPage RenderPage(const std::string& pdfPath, int page, const std::string& workFolder) {
  const std::string prefix = workFolder + "render";
  const std::string number = std::to_string(page);
  RunCommand({"pdftoppm", "-r", "72", "-f", number, "-l", number, "-singlefile", pdfPath, prefix});
  RenderedPage rendered;
  const std::string ppm = ReadFile(prefix + ".ppm");
  // P6 <width> <height> 255, then the pixels.
  std::istringstream header(ppm);
  std::string magic;
  int maxValue = 0;
  header >> magic >> rendered.width >> rendered.height >> maxValue;
  // Any other PPM form gives an empty page of width and height 0.
  if (magic != "P6" || maxValue != 255) return RenderedPage{};
  // After maxValue is read, the stream stands on the single whitespace byte that ends the header;
  // the + 1 skips it.
  const auto start = static_cast<size_t>(header.tellg()) + 1;
  rendered.rgb = ppm.substr(start);
  return rendered;
}
