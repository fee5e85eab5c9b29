// Where the main window stands when it opens: centred on the screen's
// available area, as far as the area allows. A window larger than the area
// (a big scale factor on a small screen) keeps its top row, where it is
// dragged, and its right end, with the close picture, on the area, and runs
// off the bottom and the left instead, so that it can always be moved and
// closed with the mouse.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace app {

// The top-left corner for a window of `size` on a screen whose available
// area is `available`, both in the screen's coordinates.
QPoint PlaceOnScreen(const QRect& available, const QSize& size);

}  // namespace app
