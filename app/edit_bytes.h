// The bytes behind the text of an edit that shows a folder. A file name is
// bytes and Qt shows text: a name that is not UTF-8 (a Latin-1 "in\xe9/")
// can only be shown with replacement characters, which name no folder.
// EditBytes keeps the bytes of the text a page put into its edit, so that
// while the edit still shows that text the page uses and stores the name as
// it was read, not as it was shown.
#pragma once

#include <QString>
#include <string>

namespace app {

class EditBytes {
 public:
  // The text that shows `bytes` (every byte that is not part of UTF-8 as a
  // replacement character), remembered with them; the page puts it into
  // its edit.
  QString Show(const std::string& bytes);

  // The bytes of `text`, the edit's text now: the remembered ones while it
  // is the text they were shown as, otherwise the text as UTF-8 (typed or
  // chosen in a dialog, which lists only names it can show).
  std::string BytesOf(const QString& text) const;

 private:
  QString shown_;
  std::string bytes_;
};

}  // namespace app
