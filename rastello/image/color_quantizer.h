// ColorQuantizer: builds the palette for reducing an image to 16 or 256
// colours with an octree. Each colour walks down one level per colour bit,
// choosing a child by one bit of red, green and blue; the leaves sum the
// colours that reach them. Whenever there are more leaves than allowed, the
// most recently created interior node of the deepest level is folded into a
// single leaf.
#pragma once

#include <cstdint>

#include "rastello/image/raster_image.h"

namespace rastello {

class ColorQuantizer {
 public:
  ColorQuantizer(uint32_t maxColors, uint32_t colorBits);
  virtual ~ColorQuantizer();
  ColorQuantizer(const ColorQuantizer&) = delete;
  ColorQuantizer& operator=(const ColorQuantizer&) = delete;

  // Adds every pixel of a packed bitmap (40-byte header, biClrUsed palette
  // entries, rows bottom row first; the rows at `rows` when given, else
  // right behind the palette). 1 when the depth is 1, 4, 8 or 24 bits,
  // otherwise 0 and nothing is added.
  int AddImage(const uint8_t* dib, const uint8_t* rows = nullptr);
  // Writes one entry per leaf in tree order (or, when fewer than 16 colours
  // were asked for, at most that many grouped entries); other entries of
  // `palette` are left alone. Returns the number of entries written.
  uint32_t FillPalette(RgbQuad* palette) const;

  uint32_t LeafCount() const { return leafCount_; }

 private:
  struct QuantizerNode;

  void InsertColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
  // Adds one row of 24-bit pixels (blue, green, red), merging as it goes.
  void AddRow24(const uint8_t* row, uint32_t width);
  QuantizerNode* NewNode(uint32_t level);
  void MergeDeepestNode();
  static void FreeTree(QuantizerNode** node);
  // Appends each leaf's mean colour (and pixel count) in tree order.
  static void CollectLeafColors(const QuantizerNode* node, RgbQuad* colors, uint64_t* counts,
                                uint32_t* index, uint32_t capacity);
  static uint8_t PixelIndexAt(const uint8_t* bits, uint32_t rowBytes, uint32_t bpp, uint32_t x,
                              uint32_t y);

  QuantizerNode* root_ = nullptr;
  uint32_t leafCount_ = 0;
  QuantizerNode* reducible_[9] = {};
  uint32_t workingMax_;
  uint32_t maxColors_;
  uint32_t colorBits_;
  // The leaf of the last colour inserted, valid until the next merge.
  QuantizerNode* lastLeaf_ = nullptr;
  uint32_t lastColor_ = 0;
};

// Reduces `image` to `bits` (1, 4 or 8) as the writers do: black and white
// for 1 bit; for 4 and 8 bits a palette of 16 or 256 entries from a
// ColorQuantizer (16 colours with 8 colour bits, or 256 with 7). Entries the
// quantizer leaves unfilled repeat the first entry (black when there is
// none), so no pixel is mapped to them. Then nearest-colour reduction.
bool ReduceWithQuantizer(RasterImage& image, uint32_t bits);

}  // namespace rastello
