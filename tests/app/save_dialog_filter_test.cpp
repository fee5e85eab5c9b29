/*
 * Checks that app::SaveDialogNameFilters turns Windows-style "description|pattern||" filter
 * strings into Qt name filters, both for hand-written cases and for each engine save filter.
 */
#include "app/save_dialog_filter.h"

#include <gtest/gtest.h>

#include "engine/job_settings.h"

namespace {

TEST(SaveDialogNameFilters, TurnsWindowsPairsIntoQtFilters) {
  const struct {
    const char* windows;
    QStringList qt;
  } cases[] = {
      {"TIFF File(*.tif)|*.tif||", {"TIFF File(*.tif)"}},
      {"Pictures|*.png;*.jpg||", {"Pictures (*.png *.jpg)"}},
      {"A(*.a)|*.a|B|*.b||", {"A(*.a)", "B (*.b)"}},
      {"", {}},
      {"no pattern||", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(app::SaveDialogNameFilters(c.windows), c.qt) << c.windows;
  // Every filter of the runs keeps its own text.
  for (const char* filter : engine::kSaveDialogFilters) {
    // Each engine filter must give exactly its description, the text before the first '|', as with
    // "TIFF File(*.tif)|*.tif||" giving "TIFF File(*.tif)".
    const QString text = QString::fromUtf8(filter);
    EXPECT_EQ(app::SaveDialogNameFilters(filter), QStringList{text.left(text.indexOf('|'))});
  }
}

}  // namespace
