#include "tests/support/xps_maker.h"

#include <array>
#include <cstdint>
#include <sstream>

namespace testsupport {

namespace {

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

void Put16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

std::string Number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

constexpr const char* kXpsNamespace = "http://schemas.microsoft.com/xps/2005/06";

}  // namespace

std::string MakeZip(const std::vector<ZipEntry>& entries) {
  std::string file;
  std::string directory;
  for (const auto& [name, bytes] : entries) {
    const uint32_t offset = static_cast<uint32_t>(file.size());
    const uint32_t crc = Crc32(bytes);
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    // Local file header: version 2.0, no flags, stored, fixed date 1980-01-01.
    Put32(file, 0x04034b50);
    Put16(file, 20);
    Put16(file, 0);
    Put16(file, 0);
    Put16(file, 0);
    Put16(file, 0x21);
    Put32(file, crc);
    Put32(file, size);
    Put32(file, size);
    Put16(file, static_cast<uint32_t>(name.size()));
    Put16(file, 0);
    file += name;
    file += bytes;
    // Its central directory record.
    Put32(directory, 0x02014b50);
    Put16(directory, 20);
    Put16(directory, 20);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0x21);
    Put32(directory, crc);
    Put32(directory, size);
    Put32(directory, size);
    Put16(directory, static_cast<uint32_t>(name.size()));
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put32(directory, 0);
    Put32(directory, offset);
    directory += name;
  }
  const uint32_t directoryOffset = static_cast<uint32_t>(file.size());
  file += directory;
  Put32(file, 0x06054b50);
  Put16(file, 0);
  Put16(file, 0);
  Put16(file, static_cast<uint32_t>(entries.size()));
  Put16(file, static_cast<uint32_t>(entries.size()));
  Put32(file, static_cast<uint32_t>(directory.size()));
  Put32(file, directoryOffset);
  Put16(file, 0);
  return file;
}

std::string MakeXps(const std::vector<XpsPage>& pages, const std::vector<ZipEntry>& extraParts) {
  std::vector<ZipEntry> parts;
  parts.emplace_back("[Content_Types].xml",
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
  parts.emplace_back("_rels/.rels",
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"R0\" Type=\"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation\" "
                     "Target=\"/FixedDocSeq.fdseq\"/></Relationships>");
  parts.emplace_back("FixedDocSeq.fdseq", std::string("<FixedDocumentSequence xmlns=\"") + kXpsNamespace +
                                              "\"><DocumentReference Source=\"/Documents/1/FixedDoc.fdoc\"/>"
                                              "</FixedDocumentSequence>");
  std::string document = std::string("<FixedDocument xmlns=\"") + kXpsNamespace + "\">";
  for (size_t i = 0; i < pages.size(); ++i) {
    document += "<PageContent Source=\"/Documents/1/Pages/" + std::to_string(i + 1) + ".fpage\"/>";
  }
  document += "</FixedDocument>";
  parts.emplace_back("Documents/1/FixedDoc.fdoc", document);
  for (size_t i = 0; i < pages.size(); ++i) {
    parts.emplace_back("Documents/1/Pages/" + std::to_string(i + 1) + ".fpage",
                       std::string("<FixedPage xmlns=\"") + kXpsNamespace + "\" Width=\"" + Number(pages[i].width) +
                           "\" Height=\"" + Number(pages[i].height) + "\" xml:lang=\"en-US\">" + pages[i].body +
                           "</FixedPage>");
  }
  parts.insert(parts.end(), extraParts.begin(), extraParts.end());
  return MakeZip(parts);
}

std::string XpsRectangle(double x, double y, double width, double height, const std::string& color) {
  return "<Path Fill=\"" + color + "\" Data=\"M " + Number(x) + "," + Number(y) + " L " + Number(x + width) + "," +
         Number(y) + " " + Number(x + width) + "," + Number(y + height) + " " + Number(x) + "," +
         Number(y + height) + " Z\"/>";
}

std::string XpsGlyphs(const std::string& fontUri, const std::string& text, double x, double y, double size) {
  return "<Glyphs Fill=\"#FF000000\" FontUri=\"" + fontUri + "\" FontRenderingEmSize=\"" + Number(size) +
         "\" OriginX=\"" + Number(x) + "\" OriginY=\"" + Number(y) + "\" UnicodeString=\"" + text + "\"/>";
}

}  // namespace testsupport
