#pragma once
// The colouring scene's controller: one component in the "Game" scene,
// created when that scene loads and destroyed when it unloads.
//
// What the rest of the app reads of it so far: the instance of the loaded
// "Game" scene, whether the playable picture is built, and whether the
// picture was already complete when the scene opened it.

#include <string>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/task.h"
#include "works/work_data.h"

namespace colouring {

class GameManager : public engine::Component {
 public:
  GameManager() = default;
  ~GameManager() override;

  // The controller of the loaded "Game" scene; null outside that scene.
  static GameManager* Instance();

  // True once the picture is built and playable; false from the start of the build.
  bool IsInited() const { return m_isInited; }
  // True when the picture was already complete when the scene opened it.
  bool IsLoadedCompleted() const { return m_isLoadedCompleted; }

  // The work open in the scene; null until the scene opens one.
  const works::WorkDataPtr& CurrentWorkData() const { return m_currentWorkData; }
  void SetCurrentWorkData(works::WorkDataPtr work) { m_currentWorkData = std::move(work); }

  // Opens `work` in the scene: returns at once and builds the picture on.
  // `openedFrom` becomes the picture's source unless it is empty.
  void Init(works::WorkDataPtr work, std::string openedFrom);
  // Saves the open work when forced, or when it changed since the last save
  // and has been begun; with `withPreview` a new preview is stored. A save
  // requested while one runs runs after it.
  engine::Task<void> SaveWork(bool withPreview, bool isForce);
  // Ends the paced paint replay (its remaining steps apply at once);
  // `withClearing` also clears the confetti; `isDisableEventSystem` locks UI input.
  void StopPaintAnimation(bool isDisableEventSystem, bool withClearing);

  // Raised with the work when its picture is completed.
  static engine::Event<works::WorkDataPtr>& OnColoringComplete();
  // Where the open picture was opened from; kept for the run.
  static std::string& OpenedFrom();

 protected:
  void Awake() override;
  void OnDestroy() override;

  bool m_isInited = false;
  bool m_isLoadedCompleted = false;
  works::WorkDataPtr m_currentWorkData;

 private:
  static engine::Handle<GameManager>& InstanceSlot();
};

}  // namespace colouring
