#pragma once
// The key-value preference store. (Contract used by App; filled in with the store.)

#include <filesystem>

namespace engine {

class PlayerPrefsStore {
 public:
  explicit PlayerPrefsStore(std::filesystem::path file);
  ~PlayerPrefsStore();
  void Save();
};

}  // namespace engine
