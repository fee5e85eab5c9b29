// A document of three numbered pages opened through the exports, with an
// output folder of its own, and callbacks that record what they were told.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/library/library_binding.h"
#include "tests/support/test_files.h"

namespace librarytest {

// What the callbacks saw; callbacks are plain functions, so they report here.
struct Calls {
  std::vector<std::pair<intptr_t, int>> progress;
  int queries = 0;
  int cancelOnQuery = 0;  // the query answers 2 on this call (1-based); 0 never
  int otherAnswer = 0;    // the answer on every other call
  std::vector<int> notifies;
};
inline Calls calls;

inline void OnProgress(intptr_t userData, int percent) {
  calls.progress.emplace_back(userData, percent);
}
inline int OnQuery() {
  ++calls.queries;
  return calls.queries == calls.cancelOnQuery ? 2 : calls.otherAnswer;
}
inline void OnNotify(int value) { calls.notifies.push_back(value); }

inline intptr_t Pointer(auto function) { return reinterpret_cast<intptr_t>(function); }

class ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls = Calls();
    pdf_ = dir_ / "three.pdf";
    testsupport::WriteFile(pdf_, librarytest::NumberedPagesPdf(3));
    handle_ = Library().OpenDocument(pdf_.c_str(), nullptr, nullptr);
    ASSERT_GT(handle_, 0);
    out_ = dir_ / "out/";
    SetText(OptionOutputFolder, out_.c_str());
  }
  void TearDown() override {
    if (handle_ > 0) {
      EXPECT_EQ(Library().CloseDocument(handle_), ResultOk);
    }
  }

  int Set(int option, intptr_t value, intptr_t value2 = 0) {
    return Library().SetOption(handle_, option, nullptr, value, value2);
  }
  int SetText(int option, const char* text) {
    return Library().SetOption(handle_, option, text, 0, 0);
  }
  int Close() {
    const int result = Library().CloseDocument(handle_);
    handle_ = 0;
    return result;
  }

  testsupport::TempDir dir_;
  std::string pdf_;
  std::string out_;
  int handle_ = 0;
};

// Page i of the fixture is 36*i by 36 points: 60*i by 60 pixels at 120 dpi.
inline ImageSize PageSize(int page, int dpi = 120) { return {36 * page * dpi / 72, 36 * dpi / 72}; }

}  // namespace librarytest
