#include "app/window_placement.h"

#include <algorithm>

namespace app {
namespace {

// The start of a window `length` long on an area from `first` that is
// `room` long, centred there at `centred`: inside the area when it fits,
// else ending with the area (`keepEnd`) or starting with it.
int Fit(int centred, int length, int first, int room, bool keepEnd) {
  if (length <= room) return std::clamp(centred, first, first + room - length);
  return keepEnd ? first + room - length : first;
}

}  // namespace

QPoint PlaceOnScreen(const QRect& available, const QSize& size) {
  const QPoint centred = available.center() - QRect(QPoint(0, 0), size).center();
  return QPoint(Fit(centred.x(), size.width(), available.left(), available.width(), true),
                Fit(centred.y(), size.height(), available.top(), available.height(), false));
}

}  // namespace app
