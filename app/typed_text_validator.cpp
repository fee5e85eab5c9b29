#include "app/typed_text_validator.h"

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

TypedTextValidator::TypedTextValidator(QLineEdit* edit, int limit, Measure measure, bool digitsOnly)
    : QValidator(edit),
      edit_(edit),
      accepted_(edit->text()),
      limit_(limit),
      measure_(measure),
      digitsOnly_(digitsOnly) {
  // Texts the page sets and edits that were let through alike.
  QObject::connect(edit, &QLineEdit::textChanged, this,
                   [this](const QString& text) { accepted_ = text; });
  edit->setValidator(this);
}

void TypedTextValidator::SetText(const QString& text) {
  // The edit validates the new text too; it must count as valid, or the
  // edit would let the next typed text through unchecked.
  accepted_ = text;
  edit_->setText(text);
}

int TypedTextValidator::Length(const QString& text) const {
  return measure_ == Measure::kUtf8Bytes ? static_cast<int>(text.toUtf8().size())
                                         : static_cast<int>(text.size());
}

QValidator::State TypedTextValidator::validate(QString& input, int&) const {
  if (input == accepted_ || IsDeletionOf(input, accepted_)) return Acceptable;
  if (digitsOnly_ && !AllDigits(input)) return Invalid;
  return Length(input) <= limit_ ? Acceptable : Invalid;
}

}  // namespace app
