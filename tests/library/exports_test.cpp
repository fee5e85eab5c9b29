// The library's face: one exported symbol and a table of six entries.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <sstream>

#include "tests/library/library_binding.h"
#include "tests/support/test_files.h"

namespace {

using librarytest::Library;

// nm prints one defined dynamic symbol per line, with the name as the last space-separated field.
// Exactly one name is expected.
TEST(Exports, DynamicSymbolTableHoldsOnlyTheEntryTable) {
  int status = -1;
  const std::string symbols =
      testsupport::RunCommand({"nm", "-D", "--defined-only", librarytest::LibraryPath()}, &status);
  ASSERT_EQ(status, 0);
  std::vector<std::string> names;
  std::istringstream lines(symbols);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    names.push_back(line.substr(line.find_last_of(' ') + 1));
  }
  EXPECT_EQ(names, std::vector<std::string>{"rastello_ordinals"}) << symbols;
}

// The six entries are reached only through the table; none of their names resolves with dlsym.
TEST(Exports, EntryNamesAreNotReachableBySymbol) {
  void* module = Library().module;
  ASSERT_NE(module, nullptr);
  for (const char* name : {"OpenDocument", "GetPageCount", "SetOption", "ConvertPageSet",
                           "ConvertPage", "CloseDocument"}) {
    EXPECT_EQ(dlsym(module, name), nullptr) << name;
  }
}

// Entries are numbered from 1 as ordinals. Each of the six must be non-null and differ from every
// entry before it.
TEST(Exports, TableHoldsSixDistinctEntries) {
  void* module = Library().module;
  ASSERT_NE(module, nullptr);
  auto ordinals =
      reinterpret_cast<RastelloOrdinalsFunction>(dlsym(module, RASTELLO_ORDINALS_SYMBOL));
  ASSERT_NE(ordinals, nullptr);
  int count = 0;
  const void* const* entries = ordinals(&count);
  ASSERT_EQ(count, 6);
  for (int i = 0; i < count; ++i) {
    EXPECT_NE(entries[i], nullptr) << "ordinal " << i + 1;
    for (int j = 0; j < i; ++j) EXPECT_NE(entries[i], entries[j]);
  }
  // A null count is allowed and gives the same table.
  EXPECT_EQ(ordinals(nullptr), entries);
}

// A second dlopen of the same path returns the handle already loaded. The dlclose then drops only
// that extra reference.
TEST(Exports, LoadingTheLibraryTwiceSharesOneModule) {
  void* again = dlopen(librarytest::LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again, Library().module);
  dlclose(again);
}

}  // namespace
