// The program's pictures and icons, kept as PNG resources under the numbers
// by which the windows name them (":/artwork/<number>.png"). They are drawn
// by scripts/draw-artwork.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace artwork {

// The picture of resource `number`; a null pixmap when there is none.
QPixmap Picture(int number);

// The same picture as an icon.
QIcon Icon(int number);

}  // namespace artwork
