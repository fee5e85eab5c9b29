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

SecondsValidator::SecondsValidator(QLineEdit* edit, int limit)
    : QValidator(edit), edit_(edit), accepted_(edit->text()), limit_(limit) {
  // Texts the page sets and edits that were let through alike.
  QObject::connect(edit, &QLineEdit::textChanged, this,
                   [this](const QString& text) { accepted_ = text; });
}

void SecondsValidator::SetText(const QString& text) {
  // The edit validates the new text too; it must count as valid, or the
  // edit would let the next typed text through unchecked.
  accepted_ = text;
  edit_->setText(text);
}

QValidator::State SecondsValidator::validate(QString& input, int&) const {
  if (input == accepted_ || IsDeletionOf(input, accepted_)) return Acceptable;
  return AllDigits(input) && input.size() <= limit_ ? Acceptable : Invalid;
}

QValidator::State ByteLimitValidator::validate(QString& input, int&) const {
  return input.toUtf8().size() <= maxBytes_ ? Acceptable : Invalid;
}

}  // namespace app
