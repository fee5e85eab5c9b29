/*
 * Produces the zip, XPS and PNG bytes the tests read as fixtures, entirely in memory. PackageParts
 * and the page builders gather package parts as name and bytes pairs. MakeZip then runs each pair
 * through ZipWriter as a stored entry, except in XpsWithInflatingPage, which drives ZipWriter
 * itself so that its page can be a deflated entry. Deflate pulls content from a callback piece by
 * piece and computes its CRC alongside, so large content is never held whole. The Xps* element
 * helpers only return XAML strings that callers place in a page body.
 */
#include "tests/support/xps_maker.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <sstream>

namespace testsupport {

namespace {

// Table-driven CRC over the bytes. The table is built once, on the first call, by the static
// initializer, and after that each byte costs one lookup and a shift.
uint32_t Crc32(const std::string& bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Low byte first, as zip fields are, and only the low 16 bits are written: 0x1234 becomes the
// bytes 0x34, 0x12.
void Put16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// High byte first, as PNG lengths and CRCs are: 300 becomes 00 00 01 2C.
void PutBig32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Default stream formatting with six significant digits: 816 gives "816", 816.5 gives "816.5",
// 1234567 gives "1.23457e+06".
std::string Number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

constexpr const char* kXpsNamespace = "http://schemas.microsoft.com/xps/2005/06";

constexpr uint32_t kStored = 0;
constexpr uint32_t kDeflated = 8;

// Builds a zip file entry by entry: each entry's bytes as they are stored
// (raw deflate data for a deflated one) with the CRC and size of its
// content.
class ZipWriter {
 public:
  // `stored` is what lands in the file, while `crc` and `size` describe the content before
  // compression, and for a stored entry these are the same bytes. The offset is taken before the
  // header is written, so the central record points at the header's first byte.
  void Add(const std::string& name, const std::string& stored, uint32_t crc, uint64_t size,
           uint32_t method) {
    const uint32_t offset = static_cast<uint32_t>(file_.size());
    // Local file header: version 2.0, no flags, fixed date 1980-01-01.
    Put32(file_, 0x04034b50);
    Put16(file_, 20);
    Put16(file_, 0);
    Put16(file_, method);
    Put16(file_, 0);
    Put16(file_, 0x21);
    Put32(file_, crc);
    Put32(file_, static_cast<uint32_t>(stored.size()));
    Put32(file_, static_cast<uint32_t>(size));
    Put16(file_, static_cast<uint32_t>(name.size()));
    Put16(file_, 0);
    file_ += name;
    file_ += stored;
    // Its central directory record.
    Put32(directory_, 0x02014b50);
    Put16(directory_, 20);
    Put16(directory_, 20);
    Put16(directory_, 0);
    Put16(directory_, method);
    Put16(directory_, 0);
    Put16(directory_, 0x21);
    Put32(directory_, crc);
    Put32(directory_, static_cast<uint32_t>(stored.size()));
    Put32(directory_, static_cast<uint32_t>(size));
    Put16(directory_, static_cast<uint32_t>(name.size()));
    Put16(directory_, 0);
    Put16(directory_, 0);
    Put16(directory_, 0);
    Put16(directory_, 0);
    Put32(directory_, 0);
    // Links the central record to the local header written above.
    Put32(directory_, offset);
    directory_ += name;
    // The entry total that Finish writes into the end record.
    ++count_;
  }

  // Appends the end-of-central-directory record after the entries and the directory. The directory
  // starts where file_ ends, so Finish must follow the last Add. It builds a copy and leaves the
  // writer's own strings as they were.
  std::string Finish() {
    const uint32_t directoryOffset = static_cast<uint32_t>(file_.size());
    std::string file = file_ + directory_;
    Put32(file, 0x06054b50);
    Put16(file, 0);
    Put16(file, 0);
    Put16(file, count_);
    Put16(file, count_);
    Put32(file, static_cast<uint32_t>(directory_.size()));
    Put32(file, directoryOffset);
    Put16(file, 0);
    return file;
  }

 private:
  std::string file_;
  std::string directory_;
  uint32_t count_ = 0;
};

// Compresses what `next` hands out, piece by piece until it gives an empty
// one, into raw deflate data (zlib's format without header and check), or
// into a zlib stream; *crc receives the CRC-32 of the content.
std::string Deflate(const std::function<std::string()>& next, bool raw, uint32_t* crc) {
  z_stream stream{};
  // Negative window bits give raw deflate data with no zlib header or check, which zip entries
  // need. Positive bits give a zlib stream, which a PNG IDAT chunk needs.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, raw ? -MAX_WBITS : MAX_WBITS, 8,
               Z_DEFAULT_STRATEGY);
  std::string out;
  // The CRC is computed here over the content itself, so the caller gets it without keeping the
  // content.
  uLong check = crc32(0, nullptr, 0);
  char buffer[1 << 16];
  // An empty piece marks the end, and it is still passed to deflate with Z_FINISH so that zlib
  // flushes everything it holds back.
  for (std::string piece = next();; piece = next()) {
    const bool last = piece.empty();
    check =
        crc32(check, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size()));
    stream.next_in = reinterpret_cast<Bytef*>(piece.data());
    stream.avail_in = static_cast<uInt>(piece.size());
    // One call can produce more than the 64 KiB buffer holds. A buffer left full means more output
    // may be waiting, so the loop repeats until a call leaves space.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
    if (last) break;
  }
  deflateEnd(&stream);
  if (crc != nullptr) *crc = static_cast<uint32_t>(check);
  return out;
}

// The length counts only the data, but the CRC covers the type and the data together.
std::string PngChunk(const std::string& type, const std::string& data) {
  std::string chunk;
  PutBig32(chunk, static_cast<uint32_t>(data.size()));
  chunk += type + data;
  PutBig32(chunk, Crc32(type + data));
  return chunk;
}

}  // namespace

std::string MakeZip(const std::vector<ZipEntry>& entries) {
  ZipWriter zip;
  for (const auto& [name, bytes] : entries)
    zip.Add(name, bytes, Crc32(bytes), bytes.size(), kStored);
  return zip.Finish();
}

namespace {

// These parts every package needs come first. The document lists pages 1 to pageCount by absolute
// names that must match PagePartName, which is the same path without the leading slash.
std::vector<ZipEntry> PackageParts(size_t pageCount) {
  std::vector<ZipEntry> parts;
  parts.emplace_back(
      "[Content_Types].xml",
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"fdseq\" ContentType=\"application/vnd.ms-package.xps-fixeddocumentsequence+xml\"/>"
      "<Default Extension=\"fdoc\" ContentType=\"application/vnd.ms-package.xps-fixeddocument+xml\"/>"
      "<Default Extension=\"fpage\" ContentType=\"application/vnd.ms-package.xps-fixedpage+xml\"/>"
      "<Default Extension=\"otf\" ContentType=\"application/vnd.ms-opentype\"/>"
      "<Default Extension=\"ttf\" ContentType=\"application/vnd.ms-opentype\"/>"
      "<Default Extension=\"png\" ContentType=\"image/png\"/>"
      "<Default Extension=\"wdp\" ContentType=\"image/vnd.ms-photo\"/>"
      "</Types>");
  parts.emplace_back(
      "_rels/.rels",
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"R0\" Type=\"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation\" "
      "Target=\"/FixedDocSeq.fdseq\"/></Relationships>");
  parts.emplace_back("FixedDocSeq.fdseq",
                     std::string("<FixedDocumentSequence xmlns=\"") + kXpsNamespace +
                         "\"><DocumentReference Source=\"/Documents/1/FixedDoc.fdoc\"/>"
                         "</FixedDocumentSequence>");
  std::string document = std::string("<FixedDocument xmlns=\"") + kXpsNamespace + "\">";
  for (size_t i = 0; i < pageCount; ++i) {
    document += "<PageContent Source=\"/Documents/1/Pages/" + std::to_string(i + 1) + ".fpage\"/>";
  }
  document += "</FixedDocument>";
  parts.emplace_back("Documents/1/FixedDoc.fdoc", document);
  return parts;
}

// The attributes go in exactly as written, which lets XpsWithPageSize use values like "1e6" that
// Number would reformat.
std::string FixedPageStart(const std::string& width, const std::string& height) {
  return std::string("<FixedPage xmlns=\"") + kXpsNamespace + "\" Width=\"" + width +
         "\" Height=\"" + height + "\" xml:lang=\"en-US\">";
}

std::string FixedPageStart(double width, double height) {
  return FixedPageStart(Number(width), Number(height));
}

std::string PagePartName(size_t page) {
  return "Documents/1/Pages/" + std::to_string(page) + ".fpage";
}

}  // namespace

// Pages are numbered from 1 in vector order, and the extra parts follow them.
std::string MakeXps(const std::vector<XpsPage>& pages, const std::vector<ZipEntry>& extraParts) {
  std::vector<ZipEntry> parts = PackageParts(pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    parts.emplace_back(PagePartName(i + 1), FixedPageStart(pages[i].width, pages[i].height) +
                                                pages[i].body + "</FixedPage>");
  }
  parts.insert(parts.end(), extraParts.begin(), extraParts.end());
  return MakeZip(parts);
}

std::string XpsWithPageSize(const std::string& width, const std::string& height,
                            const std::string& body) {
  std::vector<ZipEntry> parts = PackageParts(1);
  parts.emplace_back(PagePartName(1), FixedPageStart(width, height) + body + "</FixedPage>");
  return MakeZip(parts);
}

std::string XpsWithInflatingPage(uint64_t inflatedBytes) {
  ZipWriter zip;
  for (const auto& [name, bytes] : PackageParts(1))
    zip.Add(name, bytes, Crc32(bytes), bytes.size(), kStored);
  // The page: its start, then spaces, then its end.
  const std::string start = FixedPageStart(816, 1056);
  const std::string end = "</FixedPage>";
  const std::string spaces(1 << 20, ' ');
  // Spaces fill what the start and end leave, so with start + end + 3 MiB, three 1 MiB pieces
  // follow the start. A request below start + end adds no spaces.
  uint64_t left =
      inflatedBytes > start.size() + end.size() ? inflatedBytes - start.size() - end.size() : 0;
  int step = 0;
  uint32_t crc = 0;
  // The generator yields the start at step 0, then spaces of at most 1 MiB each until `left` runs
  // out, then the end at step 1, then an empty string that finishes Deflate. Only one 1 MiB piece
  // exists at a time.
  const std::string deflated = Deflate(
      [&]() -> std::string {
        if (step == 0) return ++step, start;
        if (left > 0) {
          const uint64_t size = std::min<uint64_t>(left, spaces.size());
          left -= size;
          return spaces.substr(0, size);
        }
        if (step == 1) return ++step, end;
        return std::string();
      },
      true, &crc);
  // The declared size equals what the generator actually produced, including the case where the
  // request was smaller than start plus end.
  zip.Add(PagePartName(1), deflated, crc,
          std::max<uint64_t>(inflatedBytes, start.size() + end.size()), kDeflated);
  return zip.Finish();
}

std::string InterlacedBlankPng(uint32_t width, uint32_t height) {
  std::string header;
  PutBig32(header, width);
  PutBig32(header, height);
  // 8 bits per sample, RGB, deflate, adaptive filtering, Adam7 interlace.
  header += std::string("\x08\x02\x00\x00\x01", 5);
  // The first pass: every eighth row from row 0, every eighth pixel of it,
  // each row behind its filter byte.
  const std::string row(1 + (width + 7) / 8 * 3, '\0');
  // Rows 0, 8, 16 and so on: height 17 gives 3 rows.
  uint32_t rows = (height + 7) / 8;
  const std::string data =
      Deflate([&]() { return rows-- > 0 ? row : std::string(); }, false, nullptr);
  // The signature comes first, then IHDR, IDAT and IEND in the order PNG requires.
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", data) +
         PngChunk("IEND", "");
}

std::string XpsWithEndlessGlyphs(const std::string& fontBytes) {
  // The page refers to the font as "/Resources/sans.ttf", and the part is added under the same
  // name without the slash.
  return MakeXps({{816, 1056,
                   "<Glyphs Fill=\"#FF000000\" FontUri=\"/Resources/sans.ttf\" "
                   "FontRenderingEmSize=\"24\" OriginX=\"96\" OriginY=\"200\" "
                   "UnicodeString=\"AB\" Indices=\"NaN\"/>"}},
                 {{"Resources/sans.ttf", fontBytes}});
}

// The viewbox spans the whole image in pixels, so the image is stretched onto the 400 × 400
// viewport that fills the path.
std::string XpsImage(const std::string& imageUri, double width, double height) {
  return "<Path Data=\"M 0,0 L 400,0 400,400 0,400 Z\"><Path.Fill><ImageBrush ImageSource=\"" +
         imageUri + "\" Viewbox=\"0,0," + Number(width) + "," + Number(height) +
         "\" ViewboxUnits=\"Absolute\" Viewport=\"0,0,400,400\" ViewportUnits=\"Absolute\"/></Path.Fill></Path>";
}

std::string XpsRectangle(double x, double y, double width, double height,
                         const std::string& color) {
  // Corners run from (x, y) across, down and back, and `color` is inserted unchanged.
  return "<Path Fill=\"" + color + "\" Data=\"M " + Number(x) + "," + Number(y) + " L " +
         Number(x + width) + "," + Number(y) + " " + Number(x + width) + "," + Number(y + height) +
         " " + Number(x) + "," + Number(y + height) + " Z\"/>";
}

std::string XpsCurves(int count) {
  std::string body;
  char path[256];
  for (int i = 0; i < count; ++i) {
    // Everything is derived from i, so the output is the same on every run. For i = 1, x is 13, y
    // is 29 and the fill is #FF255B35. Control points reach past the page edges on purpose, so
    // that the curves loop widely.
    const int x = i * 13 % 700;
    const int y = i * 29 % 900;
    // Each coordinate lies between -500 and 1799, so every path stays far below the 256-byte
    // buffer.
    std::snprintf(path, sizeof path,
                  "<Path Fill=\"#FF%02X%02X%02X\" Data=\"M %d,%d C %d,%d %d,%d %d,%d C %d,%d %d,%d "
                  "%d,%d Z\"/>",
                  i * 37 % 256, i * 91 % 256, i * 53 % 256, x, y, x + 800, y + 60, x - 400, y + 900,
                  x + 130, y - 130, x + 400, y + 500, x - 260, y - 500, x, y);
    body += path;
  }
  return body;
}

std::string XpsCurvesPages(int first, int second) {
  return MakeXps({{816, 1056, XpsCurves(first)}, {816, 1056, XpsCurves(second)}});
}

std::string XpsGlyphs(const std::string& fontUri, const std::string& text, double x, double y,
                      double size) {
  // `text` and `fontUri` go into attributes unescaped, so they must not contain quotes, '<' or
  // '&'.
  return "<Glyphs Fill=\"#FF000000\" FontUri=\"" + fontUri + "\" FontRenderingEmSize=\"" +
         Number(size) + "\" OriginX=\"" + Number(x) + "\" OriginY=\"" + Number(y) +
         "\" UnicodeString=\"" + text + "\"/>";
}

}  // namespace testsupport
