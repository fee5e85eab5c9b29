/*
 * Checks that app::NameFilters turns a pipe-separated list of description and pattern pairs,
 * ending in "||", into Qt name filters: each pair gives the description, a space and its patterns
 * in parentheses, with ';' turned into a space and "*.*" into "*". An empty list, or a description
 * without a pattern, gives no filter.
 */
#include "app/file_dialog_filter.h"

#include <gtest/gtest.h>

#include "engine/job_settings.h"

namespace {

TEST(FileDialogFilter, TurnsDescriptionAndPatternPairsIntoQtFilters) {
  const struct {
    const char* program;
    QStringList qt;
  } cases[] = {
      {"TIFF File(*.tif)|*.tif||", {"TIFF File(*.tif) (*.tif)"}},
      {"Pictures|*.png;*.jpg||", {"Pictures (*.png *.jpg)"}},
      {"A(*.a)|*.a|B|*.b||", {"A(*.a) (*.a)", "B (*.b)"}},
      {"XPS Files (*.xps)|*.xps|All Files (*.*)|*.*||",
       {"XPS Files (*.xps) (*.xps)", "All Files (*.*) (*)"}},
      {"", {}},
      {"no pattern||", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(app::NameFilters(c.program), c.qt) << c.program;
  // Every filter of the runs keeps its own description in front.
  for (const char* filter : engine::kSaveDialogFilters) {
    const QString text = QString::fromUtf8(filter);
    const QStringList filters = app::NameFilters(filter);
    ASSERT_EQ(filters.size(), 1) << filter;
    // The text before the first '|' is the description, so "TIFF File(*.tif)|*.tif||" must give a
    // filter beginning "TIFF File(*.tif) (".
    EXPECT_TRUE(filters.first().startsWith(text.left(text.indexOf('|')) + " (")) << filter;
  }
}

}  // namespace
