#include "app/directory_validators.h"

namespace app {
namespace {

bool AllDigits(const QString& text) {
  for (const QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  return true;
}

// True when `shorter` is `text` with some characters taken out.
bool IsDeletionOf(const QString& shorter, const QString& text) {
  if (shorter.size() >= text.size()) return false;
  qsizetype at = 0;
  for (const QChar c : text) {
    if (at < shorter.size() && shorter[at] == c) ++at;
  }
  return at == shorter.size();
}

}  // namespace

QValidator::State SecondsValidator::validate(QString& input, int&) const {
  const QString current = edit_->text();
  if (input == current || IsDeletionOf(input, current)) return Acceptable;
  return AllDigits(input) && input.size() <= limit_ ? Acceptable : Invalid;
}

QValidator::State ByteLimitValidator::validate(QString& input, int&) const {
  return input.toUtf8().size() <= maxBytes_ ? Acceptable : Invalid;
}

}  // namespace app
