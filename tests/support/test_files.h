// File and process helpers shared by the tests.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes away. path() ends with '/'.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// The names in a folder, sorted; none when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);

// The processes below process `root`: its children, theirs, and so on;
// never `root` itself.
std::vector<int> Descendants(int root);

// A process below process `root` (0: this one), never `root` itself, that
// has file `path` open as its descriptor `descriptor`; 0 when none has.
// Whoever started the processes may hold the same file under the same
// number, and a test that signals what it finds must find only what it
// started.
int DescendantHolding(const std::string& path, int descriptor, int root = 0);

// Runs argv (no shell) and returns its standard output; *status receives the
// exit status (-1 when it could not run).
std::string RunCommand(const std::vector<std::string>& argv, int* status = nullptr);

// Whether a thread of process `pid` is named `name` (as the system shows
// it, in /proc).
bool HasThreadNamed(int pid, const std::string& name);

// The build's output folder (where librastello.so and the programs are).
std::string BinaryDir();

// Sets (or, with null, unsets) an environment variable for as long as the
// object lives, then restores what was there.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::string saved_;
  bool hadValue_ = false;
};

}  // namespace testsupport
