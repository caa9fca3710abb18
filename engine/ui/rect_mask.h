#pragma once
// Clipping: everything drawn under a RectMask2D (or a Mask) is cut to its
// rectangle, and hit tests outside it miss everything under it.

#include <memory>

#include "engine/ui/graphic.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {
class Material;
}

namespace engine::ui {

class RectMask2D : public UIBehaviour {
 public:
  // Insets of the clip rectangle from the object's rectangle: left, bottom, right, top.
  struct Padding {
    float left = 0, bottom = 0, right = 0, top = 0;
  };
  const Padding& padding() const { return m_padding; }
  void SetPadding(const Padding& p) {
    m_padding = p;
    engine::detail::NoteChange();
  }
  // The clip rectangle in local space.
  Rect clipRect() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Padding m_padding;
};

// A mask shaped by the graphic on its object. Drawing clips to that
// graphic's rectangle; the mask graphic itself is drawn when
// showMaskGraphic is set.
class Mask : public UIBehaviour, public IMaterialModifier {
 public:
  bool showMaskGraphic() const { return m_showMaskGraphic; }
  void SetShowMaskGraphic(bool v) {
    if (m_showMaskGraphic == v) return;
    m_showMaskGraphic = v;
    engine::detail::NoteChange();
  }
  Graphic* graphic() const;

  // The material the mask graphic draws with (the base one by default).
  std::shared_ptr<Material> GetModifiedMaterial(const std::shared_ptr<Material>& baseMaterial) override {
    return baseMaterial;
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool m_showMaskGraphic = true;
};

}  // namespace engine::ui
