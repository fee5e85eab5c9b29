/*
 * Turns path text into the pieces and absolute forms the callers use, working on the text alone:
 * SplitPath cuts at the last '/' and the last '.', and FullPath joins a relative path to the
 * current directory and folds its segments. FullPathWithinLimit adds the length cap, and
 * ExecutableFolder reads the running binary's link.
 */
#include "platform/paths.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/path_limits.h"

namespace platform {

PathParts SplitPath(const std::string& path) {
  PathParts parts;
  const size_t slash = path.find_last_of('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  parts.folder = path.substr(0, nameStart);
  const std::string file = path.substr(nameStart);
  // The dot is sought in the file name only, so "a.b/c" has no extension; "x.tar.gz" gives name
  // "x.tar" and extension ".gz".
  const size_t dot = file.find_last_of('.');
  if (dot == std::string::npos) {
    parts.name = file;
  } else {
    parts.name = file.substr(0, dot);
    parts.extension = file.substr(dot);
  }
  return parts;
}

static std::string CurrentDirectory() {
  std::vector<char> buffer(PATH_MAX);
  // When the current directory cannot be read, relative paths are taken against the root.
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return "/";
  return buffer.data();
}

std::string FullPath(const std::string& path) {
  const std::string joined =
      !path.empty() && path[0] == '/' ? path : CurrentDirectory() + "/" + path;
  std::vector<std::string> segments;
  size_t start = 0;
  // The '<=' lets the text after the last '/' be read as a segment.
  while (start <= joined.size()) {
    size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    const std::string segment = joined.substr(start, end - start);
    if (segment == "..") {
      // A ".." at the root is dropped: "/../a" gives "/a".
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& segment : segments) result += "/" + segment;
  if (result.empty()) return "/";
  const bool wantsTrailing = !path.empty() && path.back() == '/';
  if (wantsTrailing) result += '/';
  return result;
}

std::string FullPathWithinLimit(const std::string& path) {
  std::string full = FullPath(path);
  if (full.size() > kMaxPathLength) return std::string();
  return full;
}

std::string ExecutableFolder() {
  std::vector<char> buffer(PATH_MAX + 1, '\0');
  // readlink adds no NUL, so only `length` bytes are used.
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), PATH_MAX);
  if (length <= 0) return "./";
  const std::string exe(buffer.data(), static_cast<size_t>(length));
  return exe.substr(0, exe.find_last_of('/') + 1);
}

}  // namespace platform
