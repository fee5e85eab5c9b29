#include "app/artwork.h"

#include <QString>

// The resources live in this static library: the initialiser must be named
// once, outside any namespace, or the linker may leave them out.
static void LoadArtworkResources() {
  static const bool loaded = [] {
    Q_INIT_RESOURCE(artwork);
    return true;
  }();
  (void)loaded;
}

namespace artwork {

QPixmap Picture(int number) {
  LoadArtworkResources();
  return QPixmap(QStringLiteral(":/artwork/%1.png").arg(number));
}

QIcon Icon(int number) { return QIcon(Picture(number)); }

}  // namespace artwork
