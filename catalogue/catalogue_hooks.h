#pragma once
// What the catalogue asks of later subsystems (the saved works, the cloud
// copy), one member each, every member with a plain desktop default. The
// hooks live in the current App's world, so a fresh App starts with the
// defaults; the app's composition root fills them at start-up.
//
// A member left empty acts as its default. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/bonus_images_info.h"
#include "core/core_hooks.h"
#include "engine/task.h"

namespace catalogue {

struct CatalogueHooks : core::WorldHooks<CatalogueHooks> {
  // The picture has a saved work (its file checked). Default: not known,
  // answers false; the picture-deleting paths then delete no picture.
  std::function<bool(const std::string& imageKey)> IsHaveSaves;
  // Key of the picture open in the colouring scene. Default: none.
  std::function<std::optional<std::string>()> CurrentWorkImageKey;
  // Deletes the saved work of one picture / every saved work. Default:
  // nothing, there are none.
  std::function<void(const std::string& imageKey)> DeleteSaves;
  std::function<void()> DeleteAllSaves;
  // Adds opened bonus pictures to the cloud copy. Default: done at once,
  // there is no cloud copy.
  std::function<engine::Task<void>(std::vector<BonusImageInfoPtr>)> OpenBonusWorks;

  // The desktop defaults.
  CatalogueHooks();

  // IsHaveSaves holds a real check (neither empty nor the default).
  bool HasSavedWorksCheck() const;

  // Every member with its name, in declaration order.
  template <class V>
  void Members(V&& v) {
    v("IsHaveSaves", IsHaveSaves);
    v("CurrentWorkImageKey", CurrentWorkImageKey);
    v("DeleteSaves", DeleteSaves);
    v("DeleteAllSaves", DeleteAllSaves);
    v("OpenBonusWorks", OpenBonusWorks);
  }
};

}  // namespace catalogue
