// The input rule of the pages' edits: what the user types may not make the
// text longer than a limit (and, for the seconds, may only be digits), as a
// limit on typed text works on Windows. A longer text that the
// page puts there itself (a stored value) stays whole; the user may shorten
// it but never grow it.
#pragma once

#include <QLineEdit>
#include <QValidator>

namespace app {

class TypedTextValidator : public QValidator {
 public:
  enum class Measure { kCharacters, kUtf8Bytes };

  // Becomes the validator of `edit`.
  TypedTextValidator(QLineEdit* edit, int limit, Measure measure, bool digitsOnly);
  State validate(QString& input, int& position) const override;
  // Puts a text of the page's own into the edit, whatever its length.
  void SetText(const QString& text);

 private:
  int Length(const QString& text) const;

  QLineEdit* edit_;
  // The edit's text before the change being validated: the edit itself
  // already holds the new text while it asks.
  QString accepted_;
  int limit_;
  Measure measure_;
  bool digitsOnly_;
};

}  // namespace app
