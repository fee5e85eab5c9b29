// EMF and WMF output of the image writer: a white rectangle of the page's
// size with the rendered page stretched over it as one bitmap. The page is
// drawn as rendered, in 24 bits; only the rotation applies.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "rastello/image/image_writer.h"
#include "rastello/image/metafile_recorder.h"

namespace rastello {
namespace {

// Application name "www" and no picture name: each ends in a NUL.
constexpr std::string_view kEmfDescription("www\0\0", 5);

// The EMF's frame in 0.01 mm: the page's pixel size measured with the
// screen's pixel pitch. The product of millimetres and pixels is taken in
// 64 bits so that no page width can overflow it.
MetafileRect EmfFrame(const ScreenContext& screen, int width, int height) {
  const int64_t across = static_cast<int64_t>(screen.GetDeviceCaps(DeviceCap::HorzSizeMm)) * width;
  const int64_t down = static_cast<int64_t>(screen.GetDeviceCaps(DeviceCap::VertSizeMm)) * height;
  const double right = std::trunc(static_cast<double>(across) * 100.0 /
                                  screen.GetDeviceCaps(DeviceCap::HorzResPixels));
  const double bottom = std::trunc(static_cast<double>(down) * 100.0 /
                                   screen.GetDeviceCaps(DeviceCap::VertResPixels));
  return MetafileRect{0, 0, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
}

// Turns the image by `rotation` degrees and gives the turned size to the
// caller's width and height. An empty image keeps both as they are.
void TurnImage(RasterImage& image, int rotation, int* width, int* height) {
  if (rotation != 0) image.RotateWithSize(static_cast<float>(rotation), width, height, nullptr);
}

// The white page: a white pen and brush selected for the rectangle, the
// previous ones selected again, and both deleted.
void DrawWhitePage(MetafileRecorder& dc, int width, int height) {
  const ColorRef white = MakeColorRef(255, 255, 255);
  const MetafileObject pen = dc.CreatePen(kPenStyleSolid, 1, white);
  const MetafileObject brush = dc.CreateSolidBrush(white);
  const MetafileObject oldPen = dc.SelectObject(pen);
  const MetafileObject oldBrush = dc.SelectObject(brush);
  dc.Rectangle(0, 0, width, height);
  dc.SelectObject(oldPen);
  dc.SelectObject(oldBrush);
  dc.DeleteObject(pen);
  dc.DeleteObject(brush);
}

// Stretches the whole image onto the rectangle, colour on colour. Draws
// nothing for an empty image or a context that records nothing. The bitmap
// header handed over is the image's own.
void StretchImage(MetafileRecorder& dc, const RasterImage& image, int x, int y, int width,
                  int height) {
  if (!image.IsValid() || !dc.IsRecording()) return;
  dc.SetStretchBltMode(kStretchModeColorOnColor);
  // The rows of a page read in place need not follow its header.
  dc.StretchDIBits(x, y, width, height, 0, 0, static_cast<int>(image.GetWidth()),
                   static_cast<int>(image.GetHeight()), image.GetBits(0), image.GetDib(),
                   kDibRgbColors, kRopSourceCopy);
}

// Ends the recording; false, with the reason, when the page was not drawn
// or the file was not written.
bool CloseMetafile(MetafileRecorder& dc, bool drawn, std::string* error) {
  const bool closed = dc.Close();
  if (!drawn) *error = "the page could not be taken in";
  else if (!closed) *error = "the metafile could not be written";
  return closed && drawn;
}

}  // namespace

// Both writers write to the output path stored by Configure; the path given
// to Write is not used.
bool ImageWriter::WriteEmf(const char* /*path*/, std::string* error) {
  RasterImage image;
  TakePageIn(image);
  TurnImage(image, rotation_, &width_, &height_);

  ScreenContext screen;
  const MetafileRect frame = EmfFrame(screen, width_, height_);
  std::unique_ptr<MetafileRecorder> dc =
      MetafileRecorder::BeginEnhanced(outputPath_, screen, frame, kEmfDescription);
  DrawWhitePage(*dc, width_, height_);
  // After a rotation the header carries the image's default resolution;
  // the writer's is not set here.
  StretchImage(*dc, image, 0, 0, width_, height_);
  // A page that could not be taken in would leave a white page only.
  const bool drawn = image.IsValid();
  image.Destroy();
  const bool written = CloseMetafile(*dc, drawn, error);
  if (!written) systemError_ = dc->SystemError();
  return written;
}

bool ImageWriter::WriteWmf(const char* /*path*/, std::string* error) {
  RasterImage image;
  TakePageIn(image);
  TurnImage(image, rotation_, &width_, &height_);

  std::unique_ptr<MetafileRecorder> dc = MetafileRecorder::BeginWindows(outputPath_);
  DrawWhitePage(*dc, width_, height_);
  // The bitmap header carries the writer's resolution, also after a rotation.
  image.SetXDPI(resolutionX_);
  image.SetYDPI(resolutionY_);
  StretchImage(*dc, image, 0, 0, width_, height_);
  const bool drawn = image.IsValid();
  image.Destroy();
  const bool written = CloseMetafile(*dc, drawn, error);
  if (!written) systemError_ = dc->SystemError();
  return written;
}

}  // namespace rastello
