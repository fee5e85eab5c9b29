// A page that draws, across its middle rows, what the raster engine draws
// with more than a pixel's own inputs: shadings (whose colours the engine
// samples over the clip box), a tiling pattern, a shading pattern, a
// transparency group, a soft mask, an interpolated rotated image, dashed
// curves and text.
#pragma once

#include "tests/support/pdf_maker.h"

namespace testsupport {

// 300 x 300 points; `rotate` is its /Rotate entry.
PdfPage BandFixturePage(int rotate = 0);

}  // namespace testsupport
