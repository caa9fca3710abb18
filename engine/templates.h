#pragma once
// Templates: functions that build a GameObject tree, registered by name
// (what an editor's prefabs are elsewhere) and instantiated by name.
//
//   engine::Templates::Register("Cell", [] {
//     auto root = engine::GameObject::Create("Cell");
//     root->AddComponent<Cell>()->m_label = ...;
//     return root;
//   });
//   auto cell = engine::Instantiate("Cell", grid->transform());
//
// The tree is built inside a BuildScope: its components wake (Awake,
// OnEnable) once the whole tree stands under its parent.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class GameObject;
class Transform;

class Templates {
 public:
  using Builder = std::function<std::shared_ptr<GameObject>()>;

  // Registering a name again replaces its builder.
  static void Register(std::string name, Builder builder);
  static void Unregister(std::string_view name);
  static bool Has(std::string_view name);
  // Builds the template under `parent` (local placement as built), or as a
  // root of the active scene. Unknown names and failed builders are logged
  // as errors and give null.
  static std::shared_ptr<GameObject> Instantiate(std::string_view name, Transform* parent = nullptr);
};

inline std::shared_ptr<GameObject> Instantiate(std::string_view templateName, Transform* parent = nullptr) {
  return Templates::Instantiate(templateName, parent);
}

}  // namespace engine
