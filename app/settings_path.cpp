#include "app/settings_path.h"

#include "engine/settings.h"
#include "platform/paths.h"

namespace app {
namespace {

std::string& Stored() {
  static std::string path;
  return path;
}

}  // namespace

std::string DefaultSettingsPath() { return platform::ExecutableFolder() + settings::kFileName; }

const std::string& SettingsPath() { return Stored(); }

void SetSettingsPath(const std::string& path) { Stored() = path; }

}  // namespace app
