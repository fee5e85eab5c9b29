// RasterImage: rotation by an angle into an image just large enough.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "rastello/image/raster_image.h"
#include "rastello/image/raster_image_internal.h"

namespace rastello {

// Turns the picture by `angle` degrees into a new image sized to the turned bounding box. Each new
// pixel takes the nearest source pixel found by turning its position back. Width and height are
// reported before any allocation, so they are set even when the call fails.
bool RasterImage::RotateWithSize(float angle, int* newWidth, int* newHeight,
                                 RasterImage* destination) {
  if (!IsValid()) return false;

  // Row 0 is the bottom row, so y points up the picture and a positive angle
  // turns the picture clockwise on the screen.
  const double radians = -static_cast<double>(angle) * std::acos(0.0) / 90.0;
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  const double w = GetWidth();
  const double h = GetHeight();
  // These are the four corners of the source rectangle turned about (0, 0). For a 100 by 50
  // picture at 90 degrees, x spans 0..50 and y spans -100..0, so the new image is 50 wide and 100
  // high.
  const float cornersX[4] = {0.0f, static_cast<float>(w * c), static_cast<float>(-h * s),
                             static_cast<float>(w * c - h * s)};
  const float cornersY[4] = {0.0f, static_cast<float>(w * s), static_cast<float>(h * c),
                             static_cast<float>(w * s + h * c)};
  const float minX = *std::min_element(cornersX, cornersX + 4);
  const float maxX = *std::max_element(cornersX, cornersX + 4);
  const float minY = *std::min_element(cornersY, cornersY + 4);
  const float maxY = *std::max_element(cornersY, cornersY + 4);
  // The corners are single precision, the size from them is not: summed in
  // float, a span just short of a whole number can round up to it.
  const int turnedWidth = static_cast<int>(std::floor(static_cast<double>(maxX) + 0.5 - minX));
  const int turnedHeight = static_cast<int>(std::floor(static_cast<double>(maxY) + 0.5 - minY));
  if (newWidth != nullptr) *newWidth = turnedWidth;
  if (newHeight != nullptr) *newHeight = turnedHeight;

  RasterImage turned;
  turned.xdpi_ = xdpi_;
  turned.ydpi_ = ydpi_;
  const bool created = turnedWidth > 0 && turnedHeight > 0 &&
                       turned.Create(static_cast<uint32_t>(turnedWidth),
                                     static_cast<uint32_t>(turnedHeight), GetBpp(), type_);
  // On failure, the image that would have received the result is emptied, and the error is taken
  // from the failed Create.
  if (!created) {
    if (destination == nullptr || destination == this) {
      Destroy();
    } else {
      destination->Destroy();
    }
    lastError_ = turned.GetLastError();
    return false;
  }
  const uint32_t bpp = GetBpp();
  if (GetNumColors() != 0)
    std::memcpy(turned.GetPalette(), std::as_const(*this).GetPalette(),
                GetNumColors() * sizeof(RgbQuad));

  // Positions outside the source take the value at the start of the pixel data.
  const uint8_t* firstPixel = std::as_const(*this).GetBits(0);
  // Outside pixels copy the three bytes at firstPixel for 24 bits; for other depths they take this
  // first byte as their index.
  const uint8_t outsideIndex = firstPixel[0];
  const int sourceWidth = static_cast<int>(GetWidth());
  const int sourceHeight = static_cast<int>(GetHeight());
  // The loops run over the turned coordinates truncated toward zero, and row and column subtract
  // the minimum. Any position landing outside the new image is skipped.
  const int fromX = static_cast<int>(minX);
  const int toX = static_cast<int>(maxX);
  const int fromY = static_cast<int>(minY);
  const int toY = static_cast<int>(maxY);
  for (int y = fromY; y <= toY; ++y) {
    const int row = y - fromY;
    if (row < 0 || row >= turnedHeight) continue;
    uint8_t* out = turned.GetBits(static_cast<uint32_t>(row));
    for (int x = fromX; x <= toX; ++x) {
      const int column = x - fromX;
      if (column < 0 || column >= turnedWidth) continue;
      // This is the inverse turn, x = x'c + y's and y = y'c - x's. Adding 0.5 before truncation
      // rounds non-negative results to the nearest source pixel.
      const int oldX = static_cast<int>(x * c + y * s + 0.5);
      const int oldY = static_cast<int>(y * c - x * s + 0.5);
      const bool inside = oldX >= 0 && oldY >= 0 && oldX < sourceWidth && oldY < sourceHeight;
      if (bpp == 24) {
        const uint8_t* in = inside ? std::as_const(*this).GetBits(static_cast<uint32_t>(oldY)) +
                                         3 * static_cast<size_t>(oldX)
                                   : firstPixel;
        std::memcpy(out + 3 * static_cast<size_t>(column), in, 3);
      } else {
        const uint8_t index =
            inside ? detail::IndexInRow(std::as_const(*this).GetBits(static_cast<uint32_t>(oldY)),
                                        static_cast<uint32_t>(oldX), bpp)
                   : outsideIndex;
        detail::SetIndexInRow(out, static_cast<uint32_t>(column), bpp, index);
      }
    }
  }

  // A null destination means the result replaces this image. After TakeDibOf, resolution and type
  // are set from this image.
  RasterImage* target = destination != nullptr ? destination : this;
  target->TakeDibOf(turned);
  target->xdpi_ = xdpi_;
  target->ydpi_ = ydpi_;
  target->type_ = type_;
  return true;
}

// This is the same turn with the reported size thrown away.
bool RasterImage::RotateByAngle(float angle, RasterImage* destination) {
  int width = 0;
  int height = 0;
  return RotateWithSize(angle, &width, &height, destination);
}

}  // namespace rastello
