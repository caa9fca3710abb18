#pragma once
// A library grid page of the menu. Every grid (and the daily calendar)
// registers itself while it lives, so the scene flow can wait until all of
// them have finished their first fill. The registrations are the current
// App's.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/object.h"
#include "engine/task.h"

namespace menu {

class ModelsScroll : public engine::Component {
 public:
  // The page type; it chooses the grid's filter.
  enum class Types : std::uint8_t { Undefined = 0, New = 1, Popular = 2, MyWorks = 3, InProgress = 4, Bonus = 5, Daily = 6 };

  ModelsScroll() = default;
  ~ModelsScroll() override;

  // Rebuilds the page's rows from the catalogue; completes when they are
  // rebuilt. The minimal grid has nothing to rebuild.
  virtual engine::Task<void> UpdateModelsUI(std::string id, bool updateModels, bool rememberPos, bool withUpdateList);

  // True once the grid has finished its first fill.
  virtual bool IsInited() const { return m_isInited; }

  // Marks the tab bar's initial wait as ended, then tests every 0.15 s until
  // every registered grid reports that it is initialised or has been
  // destroyed, or the app controller is gone.
  static engine::Task<void> WaitAllInit();
  // True once WaitAllInit has started (the tab bar's initial wait is over).
  static bool InitialWaitEnded();

  // Grids that are not ModelsScroll (the daily calendar) register here; an
  // entry counts until its component is destroyed.
  static void RegisterGrid(engine::Component* owner, std::function<bool()> isInited);
  static void UnregisterGrid(const engine::Component* owner);

 protected:
  void Awake() override;
  void OnDestroy() override;

  bool m_isInited = false;
};

}  // namespace menu
