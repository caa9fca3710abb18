/*
 * Gives each hook its desktop default and tells a real saved-works check from the default one.
 */
#include "catalogue/catalogue_hooks.h"

namespace catalogue {
namespace {
engine::Task<void> NoCloudCopy(std::vector<BonusImageInfoPtr>) { co_return; }
bool NoSavedWorksCheck(const std::string&) { return false; }
}  // namespace

CatalogueHooks::CatalogueHooks()
    : IsHaveSaves(NoSavedWorksCheck),
      CurrentWorkImageKey([]() -> std::optional<std::string> { return std::nullopt; }),
      DeleteSaves([](const std::string&) {}),
      DeleteAllSaves([] {}),
      OpenBonusWorks(NoCloudCopy) {}

bool CatalogueHooks::HasSavedWorksCheck() const {
  using Check = bool (*)(const std::string&);
  if (!IsHaveSaves) return false;
  // target() yields null for a callable of another type, such as a lambda, which therefore counts
  // as a real check.
  const Check* target = IsHaveSaves.target<Check>();
  return !target || *target != &NoSavedWorksCheck;
}

}  // namespace catalogue
