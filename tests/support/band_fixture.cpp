/*
 * Builds the band fixture page from the PdfPage parts that MakePdf turns into a file: four stream
 * objects, a resource dictionary that names them as @0 to @3, and a content stream. Each drawing
 * step in the content sits in its own q ... Q pair, so no clip, colour or graphics state carries
 * into the next step.
 */
#include "tests/support/band_fixture.h"

#include <string>

namespace testsupport {

namespace {

// Seven by five pixels of changing colour.
std::string SmallPicture() {
  // Rows top first, three bytes a pixel, 105 bytes in all: red steps by 40 along x, green by 60
  // down y, and blue is 255 where x + y is odd and 0 elsewhere, so neighbouring pixels always
  // differ in blue.
  std::string rgb;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      rgb += static_cast<char>(x * 40);
      rgb += static_cast<char>(y * 60);
      rgb += static_cast<char>(((x + y) % 2) * 255);
    }
  }
  return rgb;
}

}  // namespace

PdfPage BandFixturePage(int rotate) {
  PdfPage page;
  page.width = 300;
  page.height = 300;
  page.rotate = rotate;
  // Each @k in the resources below names the stream at index k here, so adding or moving a stream
  // changes what the tokens refer to.
  page.streams = {
      // @0: a tiling pattern with a skewed matrix.
      {"/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 13 7] /XStep 13 "
       "/YStep 7 /Matrix [1.3 0.2 -0.1 1.1 3 5] /Resources << >>",
       "1 0 0 rg 0 0 6 3 re f 0 0 1 rg 6 3 7 4 re f"},
      // @1: a luminosity soft mask, itself a shading.
      {"/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Group << /S /Transparency /CS "
       "/DeviceGray >> /Resources << /Shading << /S << /ShadingType 2 /ColorSpace /DeviceGray "
       "/Coords [0 100 0 220] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 "
       ">> >> >> >>",
       "/S sh"},
      // @2: a knockout transparency group with a blend mode inside.
      {"/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Group << /S /Transparency /CS "
       "/DeviceRGB /K true >> /Resources << /ExtGState << /H << /ca 0.7 /BM /Screen >> >> >>",
       "/H gs 0.9 0.2 0.1 rg 60 120 120 90 re f 0.1 0.3 0.9 rg 110 140 120 90 re f"},
      // @3: an image the engine interpolates.
      {"/Type /XObject /Subtype /Image /Width 7 /Height 5 /ColorSpace /DeviceRGB "
       "/BitsPerComponent 8 /Interpolate true",
       SmallPicture()},
  };
  page.resources =
      "/Shading << /Sh1 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 300 300] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1.7 >> /Extend "
      "[true true] >> /Sh2 << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [150 150 5 150 150 "
      "120] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 0.2] /N 2.3 >> "
      "/Extend [false true] >> >> "
      "/Pattern << /T1 @0 /P2 << /PatternType 2 /Matrix [1 0.3 -0.2 1 0 0] /Shading << "
      "/ShadingType 2 /ColorSpace /DeviceRGB /Coords [40 0 260 0] /Function << /FunctionType 2 "
      "/Domain [0 1] /C0 [0 1 0] /C1 [1 0 1] /N 1 >> >> >> >> "
      "/ExtGState << /A1 << /ca 0.45 /CA 0.6 /BM /Multiply >> /M1 << /SMask << /S /Luminosity "
      "/G @1 >> >> >> "
      "/XObject << /G1 @2 /Im2 @3 >>";
  // One feature per line: Sh1 clipped to a band, Sh2 clipped to a curved region, the two patterns,
  // a Multiply fill at 0.45 alpha, the knockout group under the luminosity mask, the image through
  // the matrix 40 -10 12 50 180 110 (a unit square skewed to a 40 by 50 parallelogram at 180,
  // 110), a dashed round-capped curve, and text in /F1, which MakePdf always supplies.
  page.content =
      "q 10 100 280 100 re W n /Sh1 sh Q\n"
      "q 150 150 m 290 150 290 290 150 290 c 10 290 10 150 150 150 c W n /Sh2 sh Q\n"
      "q /Pattern cs /T1 scn 20 130 120 60 re f Q\n"
      "q /Pattern cs /P2 scn 160 120 120 60 re f Q\n"
      "q /A1 gs 0.2 0.8 0.3 rg 40 60 220 180 re f Q\n"
      "q /M1 gs /G1 Do Q\n"
      "q 40 -10 12 50 180 110 cm /Im2 Do Q\n"
      "q 0 0 0 RG 2.5 w [7 3] 0 d 1 J 20 20 m 120 290 200 10 280 280 c S Q\n"
      "q BT /F1 28 Tf 0.3 g 30 140 Td 0.2 Tc (Bands) Tj ET Q\n";
  return page;
}

}  // namespace testsupport
