/*
 * Builds a colour octree from a DIB's pixels, one depth per bit of red, green and blue from the
 * most significant down, and turns its leaves into a palette. AddImage passes every pixel through
 * InsertColor, and whenever the leaves outnumber the working maximum it folds the deepest
 * reducible node into a leaf. FillPalette then averages the leaves into palette entries. These
 * steps share the cached last leaf and colour, the per-depth lists of reducible nodes and the leaf
 * count, and keep them in step. ReduceWithQuantizer runs both steps on a picture and hands the
 * palette to DecreaseBpp.
 */
#include "rastello/image/color_quantizer.h"

#include <cstring>
#include <new>

namespace rastello {

// The sums are 64 bits wide: a mostly white page of a few hundred million
// pixels would wrap 32-bit sums in its white leaf.
struct ColorQuantizer::QuantizerNode {
  uint32_t isLeaf;
  uint32_t pixelCount;
  uint64_t redSum;
  uint64_t greenSum;
  uint64_t blueSum;
  uint64_t alphaSum;
  QuantizerNode* child[8];
  // Links the interior nodes of one depth into that depth's reducible list, newest first.
  QuantizerNode* next;
};

// Below 16 colours the tree still keeps up to 16 leaves, which FillPalette then groups. Depths
// above 7 are clamped to 8, one per bit of a channel.
ColorQuantizer::ColorQuantizer(uint32_t maxColors, uint32_t colorBits)
    : workingMax_(maxColors < 16 ? 16 : maxColors),
      maxColors_(maxColors),
      colorBits_(colorBits > 7 ? 8 : colorBits) {}

ColorQuantizer::~ColorQuantizer() { FreeTree(&root_); }

// Rows are packed most significant bits first: at 4 bpp an even x is the high nibble, and at 1 bpp
// x = 0 is bit 7 of the first byte. Any other bpp is read as 1 bpp.
uint8_t ColorQuantizer::PixelIndexAt(const uint8_t* bits, uint32_t rowBytes, uint32_t bpp,
                                     uint32_t x, uint32_t y) {
  const uint8_t* row = bits + static_cast<size_t>(y) * rowBytes;
  switch (bpp) {
    case 8:
      return row[x];
    case 4:
      return (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4);
    default:
      return (row[x / 8] >> (7 - (x % 8))) & 1;
  }
}

// Returns 0 for depths other than 1, 4, 8 and 24, and 1 otherwise, even for an empty size that
// adds nothing.
int ColorQuantizer::AddImage(const uint8_t* dib, const uint8_t* rows) {
  const BitmapInfoHeader* header = reinterpret_cast<const BitmapInfoHeader*>(dib);
  const uint32_t bpp = header->biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return 0;
  if (header->biWidth <= 0 || header->biHeight <= 0) return 1;
  const uint32_t width = static_cast<uint32_t>(header->biWidth);
  const uint32_t height = static_cast<uint32_t>(header->biHeight);
  // Rows are padded to 32-bit words: 10 pixels at 24 bpp take 240 bits, rounded up to 256 bits,
  // which is 32 bytes.
  const uint32_t rowBytes =
      static_cast<uint32_t>((static_cast<uint64_t>(width) * bpp + 31) / 32 * 4);
  const RgbQuad* palette = reinterpret_cast<const RgbQuad*>(dib + sizeof(BitmapInfoHeader));
  // Without separate rows, the pixels follow the header and biClrUsed four-byte entries. The
  // palette itself is read right after the fixed-size header.
  const uint8_t* bits =
      rows != nullptr ? rows : dib + header->biSize + static_cast<size_t>(header->biClrUsed) * 4;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = bits + static_cast<size_t>(y) * rowBytes;
    if (bpp == 24) {
      AddRow24(row, width);
      continue;
    }
    for (uint32_t x = 0; x < width; ++x) {
      // An indexed pixel is added as its palette entry, with the reserved byte as alpha. The tree
      // is cut back after each pixel.
      const RgbQuad& entry = palette[PixelIndexAt(bits, rowBytes, bpp, x, y)];
      InsertColor(entry.rgbRed, entry.rgbGreen, entry.rgbBlue, entry.rgbReserved);
      while (leafCount_ > workingMax_) MergeDeepestNode();
    }
  }
  return 1;
}

void ColorQuantizer::AddRow24(const uint8_t* row, uint32_t width) {
  uint32_t x = 0;
  while (x < width) {
    const uint8_t* pixel = row + 3 * x;
    // DIB pixels are stored blue, green, red, and 24-bit pixels get alpha 0.
    InsertColor(pixel[2], pixel[1], pixel[0], 0);
    while (leafCount_ > workingMax_) MergeDeepestNode();
    ++x;
    // The rest of a run of this colour would, pixel by pixel, find the leaf
    // the colour has just reached, create no node and so merge nothing: it
    // is added to that leaf at once.
    if (lastLeaf_ == nullptr || lastColor_ != (static_cast<uint32_t>(pixel[2]) << 16 |
                                               static_cast<uint32_t>(pixel[1]) << 8 | pixel[0])) {
      continue;
    }
    // Reached only when InsertColor left the cache set and no merge cleared it, so lastLeaf_ still
    // exists. lastColor_'s alpha byte is 0 here, which is why the comparison without alpha can
    // match.
    uint32_t run = 0;
    while (x + run < width && std::memcmp(row + 3 * (x + run), pixel, 3) == 0) ++run;
    if (run == 0) continue;
    // The alpha sum is left alone, since every 24-bit pixel adds 0 to it.
    lastLeaf_->pixelCount += run;
    lastLeaf_->redSum += static_cast<uint64_t>(pixel[2]) * run;
    lastLeaf_->greenSum += static_cast<uint64_t>(pixel[1]) * run;
    lastLeaf_->blueSum += static_cast<uint64_t>(pixel[0]) * run;
    x += run;
  }
}

void ColorQuantizer::InsertColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  // The key includes alpha, so the same RGB with another alpha misses the cache. The tree path
  // uses only red, green and blue.
  const uint32_t color = (static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(red) << 16) |
                         (static_cast<uint32_t>(green) << 8) | blue;
  QuantizerNode* leaf = nullptr;
  if (lastLeaf_ != nullptr && color == lastColor_) {
    // Runs of one colour end in the same leaf.
    leaf = lastLeaf_;
  } else {
    QuantizerNode** node = &root_;
    uint32_t level = 0;
    for (;;) {
      if (*node == nullptr) {
        *node = NewNode(level);
        if (*node == nullptr) return;  // out of memory: the colour is left out
      }
      if ((*node)->isLeaf) break;
      // One bit of each channel picks the child: at level 0, red 0x80, green 0x00 and blue 0xFF
      // give 1<<2 | 0<<1 | 1 = 5.
      const uint32_t shift = 7 - level;
      const uint32_t index =
          (((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) | ((blue >> shift) & 1);
      node = &(*node)->child[index];
      ++level;
    }
    leaf = *node;
    lastLeaf_ = leaf;
    lastColor_ = color;
  }
  leaf->pixelCount++;
  leaf->redSum += red;
  leaf->greenSum += green;
  leaf->blueSum += blue;
  leaf->alphaSum += alpha;
}

ColorQuantizer::QuantizerNode* ColorQuantizer::NewNode(uint32_t level) {
  QuantizerNode* node = new (std::nothrow) QuantizerNode{};
  if (node == nullptr) return nullptr;
  // Only nodes at depth colorBits_ are born leaves and counted. Every shallower node goes on its
  // depth's list.
  if (level == colorBits_) {
    node->isLeaf = 1;
    leafCount_++;
  } else {
    node->next = reducible_[level];
    reducible_[level] = node;
  }
  return node;
}

void ColorQuantizer::MergeDeepestNode() {
  // Searches upward from the deepest interior depth. Any interior child of a node found there
  // would still be on the next depth's list, so the children folded are all leaves.
  uint32_t level = colorBits_ > 0 ? colorBits_ - 1 : 0;
  while (level > 0 && reducible_[level] == nullptr) --level;
  QuantizerNode* node = reducible_[level];
  if (node == nullptr) return;
  reducible_[level] = node->next;
  uint64_t red = 0, green = 0, blue = 0, alpha = 0;
  uint32_t folded = 0;
  for (QuantizerNode*& child : node->child) {
    if (child == nullptr) continue;
    // The node's own count and sums are zero while it is interior, since only leaves receive
    // pixels.
    node->pixelCount += child->pixelCount;
    red += child->redSum;
    green += child->greenSum;
    blue += child->blueSum;
    alpha += child->alphaSum;
    delete child;
    child = nullptr;
    ++folded;
  }
  node->isLeaf = 1;
  node->redSum = red;
  node->greenSum = green;
  node->blueSum = blue;
  node->alphaSum = alpha;
  // Folding f leaves into one changes the count by 1 - f. Three children lower it by two; a single
  // child changes nothing, so the caller's loop merges again.
  leafCount_ = leafCount_ + 1 - folded;
  // The cached leaf may just have been deleted.
  lastLeaf_ = nullptr;
}

void ColorQuantizer::FreeTree(QuantizerNode** node) {
  if (*node == nullptr) return;
  for (QuantizerNode*& child : (*node)->child) FreeTree(&child);
  delete *node;
  *node = nullptr;
}

void ColorQuantizer::CollectLeafColors(const QuantizerNode* node, RgbQuad* colors, uint64_t* counts,
                                       uint32_t* index, uint32_t capacity) {
  if (node == nullptr) return;
  if (node->isLeaf) {
    // Leaves are visited in child-index order and averaged per channel by integer division. Those
    // beyond capacity are dropped.
    if (*index >= capacity || node->pixelCount == 0) return;
    const uint64_t n = node->pixelCount;
    colors[*index] =
        RgbQuad{static_cast<uint8_t>(node->blueSum / n), static_cast<uint8_t>(node->greenSum / n),
                static_cast<uint8_t>(node->redSum / n), static_cast<uint8_t>(node->alphaSum / n)};
    if (counts != nullptr) counts[*index] = n;
    ++*index;
    return;
  }
  for (const QuantizerNode* child : node->child)
    CollectLeafColors(child, colors, counts, index, capacity);
}

uint32_t ColorQuantizer::FillPalette(RgbQuad* palette) const {
  // Here workingMax_ equals maxColors_, so every leaf fits.
  if (maxColors_ >= 16) {
    uint32_t written = 0;
    CollectLeafColors(root_, palette, nullptr, &written, workingMax_);
    return written;
  }
  RgbQuad colors[16];
  uint64_t counts[16];
  uint32_t n = 0;
  CollectLeafColors(root_, colors, counts, &n, 16);
  // For fewer than 16 colours, the leaves are split into k consecutive slices in tree order, each
  // averaged by pixel count.
  const uint32_t k = maxColors_;
  if (n <= k) {
    for (uint32_t i = 0; i < n; ++i) palette[i] = colors[i];
    return n;
  }
  if (k == 0) return 0;
  for (uint32_t c = 0; c < k; ++c) {
    // With n = 10 and k = 3 the slices are leaves 0-2, 3-5 and 6-9. Since n > k, no slice is
    // empty.
    const uint32_t from = c * n / k;
    const uint32_t to = (c + 1) * n / k;
    uint64_t total = 0, red = 0, green = 0, blue = 0, alpha = 0;
    for (uint32_t i = from; i < to; ++i) {
      total += counts[i];
      red += counts[i] * colors[i].rgbRed;
      green += counts[i] * colors[i].rgbGreen;
      blue += counts[i] * colors[i].rgbBlue;
      alpha += counts[i] * colors[i].rgbReserved;
    }
    if (total == 0) total = 1;
    palette[c] = RgbQuad{static_cast<uint8_t>(blue / total), static_cast<uint8_t>(green / total),
                         static_cast<uint8_t>(red / total), static_cast<uint8_t>(alpha / total)};
  }
  return k;
}

bool ReduceWithQuantizer(RasterImage& image, uint32_t bits) {
  if (!image.IsValid()) return false;
  // One bit goes straight to DecreaseBpp with no palette and two entries.
  if (bits == 1) return image.DecreaseBpp(1, false, nullptr, 2);
  if (bits != 4 && bits != 8) return false;
  const uint32_t entries = bits == 4 ? 16 : 256;
  RgbQuad palette[256];
  uint32_t filled = 0;
  {
    // 4 bits use depth 8 with 16 leaves, while 8 bits stop at depth 7. The tree is freed when this
    // block ends, before DecreaseBpp runs.
    ColorQuantizer quantizer(entries, bits == 4 ? 8 : 7);
    // Read through the const image: a page read in place is not copied.
    const RasterImage& source = image;
    quantizer.AddImage(source.GetDib(), source.GetBits(0));
    filled = quantizer.FillPalette(palette);
  }
  // Unused entries repeat the first colour, or zero when none was found, so every entry passed on
  // is set.
  const RgbQuad spare = filled > 0 ? palette[0] : RgbQuad{0, 0, 0, 0};
  for (uint32_t i = filled; i < entries; ++i) palette[i] = spare;
  return image.DecreaseBpp(bits, false, palette, entries);
}

}  // namespace rastello
