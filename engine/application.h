#pragma once
// Application facts: folders, reachability, platform profile. (Contract used by App.)

#include <filesystem>

namespace engine {

struct AppOptions;

class ApplicationState {
 public:
  explicit ApplicationState(const AppOptions& options);
  ~ApplicationState();
  const std::filesystem::path& persistentDataPath() const;
};

}  // namespace engine
