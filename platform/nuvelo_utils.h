#pragma once
// NuveloUtils: the maker's cross-promotion screen and the current-screen
// report.

#include <string>

namespace platform {

struct NuveloUtils {
  static void ShowCrossPromotion();
  static void SetCurrentScreen(const std::string& screenId);
  static void SetActiveScreenToAds(const std::string& screenId) { (void)screenId; }
  static int GetSessionId() { return 0; }
  static std::string GetUid() { return {}; }
};

}  // namespace platform
