// The picture's own templates: the renderer of a piece's number.

#include "app/templates/app_templates.h"
#include "core/game_config.h"
#include "engine/object.h"
#include "engine/physics/layer_mask.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/templates.h"

namespace app {

namespace {

// A number: its mesh and material are set by the piece it belongs to.
std::shared_ptr<engine::GameObject> BuildNumber() {
  auto number = engine::GameObject::Create("Number");
  number->SetLayer(engine::kNumbersLayer);
  number->AddComponent<engine::MeshFilter>();
  number->AddComponent<engine::MeshRenderer>()->SetEnabled(false);
  return number;
}

}  // namespace

void RegisterPictureTemplates() { engine::Templates::Register(core::kNumberMeshRendererTemplate, BuildNumber); }

}  // namespace app
