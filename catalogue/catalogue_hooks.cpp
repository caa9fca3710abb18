#include "catalogue/catalogue_hooks.h"


namespace catalogue {
namespace {
engine::Task<void> NoCloudCopy(std::vector<BonusImageInfoPtr>) { co_return; }
}  // namespace

CatalogueHooks::CatalogueHooks()
    : IsHaveSaves([](const std::string&) { return false; }),
      CurrentWorkImageKey([]() -> std::optional<std::string> { return std::nullopt; }),
      DeleteSaves([](const std::string&) {}),
      DeleteAllSaves([] {}),
      OpenBonusWorks(NoCloudCopy) {}

}  // namespace catalogue
