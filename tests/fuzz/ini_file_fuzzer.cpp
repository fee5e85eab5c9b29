// libFuzzer target: a settings file of any content, then one key written
// into it. What is written must read back (as the reader trims it), every
// other key must read as before, and a refused write must leave the file
// byte for byte as it was.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/ini_file.h"

namespace {

// Large enough that no value is cut.
constexpr size_t kWholeValue = 1 << 20;
const char kMissing[] = "\x01(missing)";

std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Names compare without regard to ASCII case, byte for byte.
bool SameName(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

// In memory where the system offers it: every write syncs the file and its
// folder, which on a disk would bound the runs to a few dozen a second.
const std::string& File() {
  static const std::string file = [] {
    std::string folder =
        access("/dev/shm", W_OK) == 0 ? "/dev/shm/ini-fuzz-XXXXXX" : "/tmp/ini-fuzz-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) abort();
    static std::string made;
    made = folder;
    std::atexit([] {
      unlink((made + "/Settings.ini").c_str());
      rmdir(made.c_str());
    });
    return folder + "/Settings.ini";
  }();
  return file;
}

void Store(const std::string& bytes) {
  std::ofstream(File(), std::ios::binary | std::ios::trunc) << bytes;
}

std::string Load() {
  std::ifstream in(File(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names that may be keys: the text before each '=' of every line.
std::vector<std::string> CandidateKeys(const std::string& content) {
  std::vector<std::string> keys;
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos) keys.push_back(TrimBlanks(line.substr(0, equals)));
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  static const char* const kSections[] = {"Settings", "settings", "Other"};
  const std::string section = kSections[input.ConsumeIntegralInRange<int>(0, 2)];
  const std::string key = input.ConsumeRandomLengthString(64);
  const std::string value = input.ConsumeRandomLengthString(64);
  const std::string content = input.ConsumeRemainingBytesAsString();

  Store(content);
  std::vector<std::pair<std::string, std::string>> others;  // section, key
  for (const std::string& candidate : CandidateKeys(content)) {
    for (const char* other : kSections) {
      if (SameName(other, section) && SameName(candidate, TrimBlanks(key))) continue;
      others.push_back({other, candidate});
    }
  }
  std::vector<std::string> before;
  for (const auto& [otherSection, otherKey] : others) {
    before.push_back(
        platform::IniReadString(File(), otherSection, otherKey, kMissing, kWholeValue));
  }

  if (!platform::IniWriteString(File(), section, key, value)) {
    if (Load() != content) {
      std::fprintf(stderr, "a refused write changed the file\n");
      abort();
    }
    return 0;
  }
  const std::string read = platform::IniReadString(File(), section, key, kMissing, kWholeValue);
  if (read != TrimBlanks(value)) {
    std::fprintf(stderr, "written key does not read back: got [%s]\n", read.c_str());
    abort();
  }
  for (size_t i = 0; i < others.size(); ++i) {
    const std::string after =
        platform::IniReadString(File(), others[i].first, others[i].second, kMissing, kWholeValue);
    if (after != before[i]) {
      std::fprintf(stderr, "another key changed: [%s] %s\n", others[i].first.c_str(),
                   others[i].second.c_str());
      abort();
    }
  }
  return 0;
}
