// A folder whose name is not UTF-8, shown in an edit: shown with a
// replacement character, used and stored with its own bytes until the user
// changes the text.
#include "app/edit_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EditBytes, TheTextShownGivesBackTheBytesReadUntilItChanges) {
  const std::string latin1 = "/data/in\xe9/";
  app::EditBytes bytes;
  const QString shown = bytes.Show(latin1);
  EXPECT_EQ(shown, QString::fromUtf8("/data/in\xEF\xBF\xBD/"));
  EXPECT_EQ(bytes.BytesOf(shown), latin1);
  // Typed or chosen anew: the text's own UTF-8.
  EXPECT_EQ(bytes.BytesOf(QString::fromUtf8("/data/in\xC3\xA9/")), "/data/in\xC3\xA9/");
  EXPECT_EQ(bytes.BytesOf(shown + "sub/"), "/data/in\xEF\xBF\xBD/sub/");
  // A UTF-8 name is its own text.
  EXPECT_EQ(bytes.BytesOf(bytes.Show("/data/caf\xC3\xA9/")), "/data/caf\xC3\xA9/");
  EXPECT_EQ(bytes.BytesOf(QString()), "");
}

}  // namespace
