/*
 * Show remembers the bytes beside the text it made of them; BytesOf gives those bytes back only
 * while the edit's text matches exactly.
 */
#include "app/edit_bytes.h"

namespace app {

QString EditBytes::Show(const std::string& bytes) {
  bytes_ = bytes;
  shown_ = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return shown_;
}

std::string EditBytes::BytesOf(const QString& text) const {
  return text == shown_ ? bytes_ : text.toStdString();
}

}  // namespace app
