#pragma once
// CanvasGroup: fades and blocks a subtree.

#include "engine/object.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

// Fades and blocks a subtree. Groups multiply their alpha down the
// hierarchy; interactable and blocksRaycasts hold only while every group
// above agrees, up to a group that ignores its parents.
class CanvasGroup : public UIBehaviour {
 public:
  float alpha() const { return m_alpha; }
  void SetAlpha(float a);
  bool interactable() const { return m_interactable; }
  void SetInteractable(bool v);
  bool blocksRaycasts() const { return m_blocksRaycasts; }
  void SetBlocksRaycasts(bool v);
  bool ignoreParentGroups() const { return m_ignoreParentGroups; }
  void SetIgnoreParentGroups(bool v);

  // What the groups on `object` and above it allow.
  static float EffectiveAlpha(const GameObject* object);
  static bool AllowsInteraction(const GameObject* object);
  static bool AllowsRaycasts(const GameObject* object);

 protected:
  void OnEnable() override { Changed(); }
  void OnDisable() override { Changed(); }

 private:
  void Changed();
  float m_alpha = 1.0f;
  bool m_interactable = true;
  bool m_blocksRaycasts = true;
  bool m_ignoreParentGroups = false;
};

}  // namespace engine::ui
