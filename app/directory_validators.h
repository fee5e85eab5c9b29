// Input rules of the folder-monitor page's edits.
#pragma once

#include <QLineEdit>
#include <QValidator>

namespace app {

// The seconds edit: the user types digits only, and at most `limit` of
// them. A longer text that the page put there (a stored value) stays as it
// is and may be shortened, but never grown or replaced by a longer one.
class SecondsValidator : public QValidator {
 public:
  SecondsValidator(QLineEdit* edit, int limit);
  State validate(QString& input, int& position) const override;
  // Puts a text of the page's own (a stored value) into the edit, whatever
  // its length.
  void SetText(const QString& text);

 private:
  // The edit's text before the change being validated: the edit itself
  // already holds the new text while it asks.
  QLineEdit* edit_;
  QString accepted_;
  int limit_;
};

// Refuses an edit whose text would grow past `maxBytes` bytes of UTF-8.
class ByteLimitValidator : public QValidator {
 public:
  ByteLimitValidator(QObject* parent, int maxBytes) : QValidator(parent), maxBytes_(maxBytes) {}
  State validate(QString& input, int& position) const override;

 private:
  int maxBytes_;
};

}  // namespace app
