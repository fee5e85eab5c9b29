/*
 * Builds a shell-script xdg-open in its own temporary folder, puts that folder first in PATH, and
 * restores the saved PATH on destruction.
 */
#include "tests/engine/fake_opener.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace testsupport {

FakeOpener::FakeOpener() : record_(work_ / "opened") {
  const std::string fake = bin_ / "xdg-open";
  // The script writes to a ".part" file and then renames it, so the record appears only once
  // complete, which Ran relies on.
  WriteFile(fake,
            "#!/bin/sh\n"
            "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; }"
            " > \"" +
                record_ +
                ".part\"\n"
                "mv \"" +
                record_ + ".part\" \"" + record_ + "\"\n");
  const char* path = std::getenv("PATH");
  savedPath_ = path != nullptr ? path : "/usr/bin:/bin";
  installed_ = chmod(fake.c_str(), 0755) == 0 &&
               setenv("PATH", (bin_.path() + ":" + savedPath_).c_str(), 1) == 0;
}

FakeOpener::~FakeOpener() { setenv("PATH", savedPath_.c_str(), 1); }

std::string FakeOpener::WaitForRecord() const {
  // 3000 tries of 10 ms each give the fake at most 30 s.
  for (int i = 0; i < 3000 && !Ran(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ReadFile(record_);
}

}  // namespace testsupport
