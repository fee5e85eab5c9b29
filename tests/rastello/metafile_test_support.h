// Helpers of the metafile tests: a reader of EMF and WMF record streams that
// knows nothing of the recorder, small bitmaps, and the independent renderers
// (wmf2gd for WMF, emf2svg-conv for EMF) with their output decoded.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/rastello/dib_builder.h"
#include "tests/support/test_files.h"

namespace metafiletest {

inline uint32_t U32(const std::string& data, size_t offset) {
  if (offset + 4 > data.size()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(data.data() + offset);
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t I32(const std::string& data, size_t offset) {
  return static_cast<int32_t>(U32(data, offset));
}
inline uint16_t U16(const std::string& data, size_t offset) {
  if (offset + 2 > data.size()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(data.data() + offset);
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int16_t I16(const std::string& data, size_t offset) {
  return static_cast<int16_t>(U16(data, offset));
}

// One record: its type (EMF) or function (WMF), where it starts and its size
// in bytes.
struct Record {
  uint32_t type;
  size_t offset;
  size_t size;
};

// Walks an EMF's records by their sizes. Stops (leaving `complete` false) on
// a size that does not fit the file.
inline std::vector<Record> EmfRecords(const std::string& data, bool* complete) {
  std::vector<Record> records;
  size_t offset = 0;
  *complete = false;
  while (offset + 8 <= data.size()) {
    const uint32_t size = U32(data, offset + 4);
    if (size < 8 || size % 4 != 0 || offset + size > data.size()) return records;
    records.push_back({U32(data, offset), offset, size});
    offset += size;
    if (records.back().type == 14) break;  // end of file
  }
  *complete = offset == data.size() && !records.empty() && records.back().type == 14;
  return records;
}

// Walks a WMF's records after its 18-byte header.
inline std::vector<Record> WmfRecords(const std::string& data, bool* complete) {
  std::vector<Record> records;
  size_t offset = 18;
  *complete = false;
  while (offset + 6 <= data.size()) {
    const uint64_t size = 2ull * U32(data, offset);
    if (size < 6 || offset + size > data.size()) return records;
    records.push_back({U16(data, offset + 4), offset, static_cast<size_t>(size)});
    offset += size;
    if (records.back().type == 0) break;  // end of file
  }
  *complete = offset == data.size() && !records.empty() && records.back().type == 0;
  return records;
}

inline std::vector<uint32_t> Types(const std::vector<Record>& records) {
  std::vector<uint32_t> types;
  for (const Record& r : records) types.push_back(r.type);
  return types;
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
inline void PrintTo(const Rgb& c, std::ostream* os) {
  *os << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

inline constexpr Rgb kGreen{0, 255, 0};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kWhite{255, 255, 255};

// The test picture: the left quarter green, the rest blue above the middle
// and red below it (y counted from the top).
inline Rgb ThreeAreas(int x, int y, int width, int height) {
  if (x < width / 4) return kGreen;
  return y < height / 2 ? kBlue : kRed;
}

// Renderers that smooth a picture may move a colour by a step or two.
inline ::testing::AssertionResult NearColour(const Rgb& got, const Rgb& want) {
  auto close = [](int a, int b) { return a - b <= 8 && b - a <= 8; };
  if (close(got.r, want.r) && close(got.g, want.g) && close(got.b, want.b))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "rgb(" << got.r << "," << got.g << "," << got.b << ") is not near rgb(" << want.r << ","
         << want.g << "," << want.b << ")";
}

// A 24-bit packed bitmap (info header and bottom-up rows) painted by
// `colour(x, y)` with y counted from the top of the picture.
template <typename Paint>
std::vector<uint8_t> MakeDib(int width, int height, int32_t pelsPerMeter, Paint colour) {
  return rastellotest::MakeDib24(width, height, colour, pelsPerMeter);
}

// A decoded picture, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  Rgb At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// Decodes a PNG held in memory through libpng; an empty picture on failure.
inline Picture DecodePng(const std::string& bytes) {
  Picture picture;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return picture;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // Transparent pixels are composed onto white, as a viewer shows them.
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return picture;
  }
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb = std::move(rgb);
  return picture;
}

inline std::string Base64Decode(const std::string& text) {
  std::string out;
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else continue;
    buffer = (buffer << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

// Renders a WMF with wmf2gd into a PNG and decodes it.
inline Picture RenderWmf(const std::string& wmfPath, const std::string& pngPath) {
  int status = -1;
  testsupport::RunCommand({"wmf2gd", "-t", "png", "-o", pngPath, wmfPath}, &status);
  if (status != 0) return Picture();
  return DecodePng(testsupport::ReadFile(pngPath));
}

// The value of attribute `name` in the first `element` of an SVG text.
inline std::string SvgAttribute(const std::string& svg, const std::string& element,
                                const std::string& name) {
  const size_t start = svg.find("<" + element + " ");
  if (start == std::string::npos) return std::string();
  const size_t end = svg.find('>', start);
  const std::string tag = svg.substr(start, end - start);
  const size_t at = tag.find(" " + name + "=\"");
  if (at == std::string::npos) return std::string();
  const size_t value = at + name.size() + 3;
  return tag.substr(value, tag.find('"', value) - value);
}

inline int CountOf(const std::string& text, const std::string& what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Renders an EMF with emf2svg-conv; the SVG text, empty when it failed.
inline std::string RenderEmf(const std::string& emfPath, const std::string& svgPath) {
  int status = -1;
  testsupport::RunCommand({"emf2svg-conv", "-i", emfPath, "-o", svgPath}, &status);
  if (status != 0) return std::string();
  return testsupport::ReadFile(svgPath);
}

// The picture an SVG from emf2svg-conv embeds as a PNG data address.
inline Picture EmbeddedPicture(const std::string& svg) {
  const std::string href = SvgAttribute(svg, "image", "xlink:href");
  const std::string prefix = "data:image/png;base64,";
  if (href.compare(0, prefix.size(), prefix) != 0) return Picture();
  return DecodePng(Base64Decode(href.substr(prefix.size())));
}

}  // namespace metafiletest
