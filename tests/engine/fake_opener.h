// A fake "xdg-open" first in PATH for as long as the object lives. It writes
// its argument count and each argument in brackets to a record file, renamed
// into place when complete.
#pragma once

#include <string>

#include "tests/support/test_files.h"

namespace testsupport {

class FakeOpener {
 public:
  FakeOpener();
  ~FakeOpener();
  FakeOpener(const FakeOpener&) = delete;
  FakeOpener& operator=(const FakeOpener&) = delete;

  // False when the fake could not be put in place.
  bool installed() const { return installed_; }
  // Waits for the fake to finish (it runs apart from the caller) and returns
  // its record; empty when it never ran.
  std::string WaitForRecord() const;
  // Whether the fake has run by now.
  bool Ran() const { return FileExists(record_); }
  const std::string& recordPath() const { return record_; }

 private:
  TempDir bin_;
  TempDir work_;
  std::string record_;
  std::string savedPath_;
  bool installed_ = false;
};

}  // namespace testsupport
