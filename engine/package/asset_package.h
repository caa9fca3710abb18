#pragma once
// A loaded picture package. Loading parses the file on the thread pool and
// prepares the meshes and vector art there; the scene objects are made on the
// main thread, from the package's data, as many times as asked:
//
//   auto package = co_await engine::AssetPackage::LoadFromFileAsync(path);
//   auto templ = package->LoadAsset(package->GetAllAssetNames()[0]);  // inactive, kept
//   auto copy = package->Instantiate(sceneParent);                    // a placed copy
//   ...
//   package->Unload(true);  // destroys the template and every copy still alive
//
// Each build makes one object per node (name, active flag, layer, local
// transform), a VectorArtRenderer per art record, a MeshFilter and
// MeshRenderer per piece (and a MeshCollider when the piece asks for one),
// and a PolygonCollider2D on each piece's collider object. The game adds its
// own components through the binder hook, once per build.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "engine/package/picture_package.h"
#include "engine/task.h"

namespace engine {

class Mesh;
class MeshRenderer;
class PolygonCollider2D;
class MeshCollider;
class VectorArtRenderer;
struct VectorGraphic;

// The objects of one build, for the binder and for callers.
struct PictureObjects {
  GameObject* root = nullptr;
  std::vector<GameObject*> nodes;                // by node index
  std::vector<VectorArtRenderer*> art;           // by art record
  std::vector<MeshRenderer*> pieces;             // by piece index
  std::vector<PolygonCollider2D*> colliders;     // by piece index; null without a collider
  std::vector<MeshCollider*> meshColliders;      // by piece index; null without one
  bool isTemplate = false;                       // the kept, inactive template
};

class AssetPackage : public std::enable_shared_from_this<AssetPackage> {
  struct PrivateTag {};

 public:
  struct Prepared;  // parsed data and its ready-made meshes and art

  AssetPackage(PrivateTag, std::string name, std::shared_ptr<const Prepared> prepared);
  ~AssetPackage();
  AssetPackage(const AssetPackage&) = delete;
  AssetPackage& operator=(const AssetPackage&) = delete;

  // Parses on the pool; null (with an error logged) when the file is missing,
  // unreadable or not a sound package. Must be awaited on the main thread.
  static Task<std::shared_ptr<AssetPackage>> LoadFromFileAsync(std::filesystem::path path);
  static Task<std::shared_ptr<AssetPackage>> LoadFromMemoryAsync(std::vector<std::uint8_t> bytes);
  // The same without the pool (tools and tests).
  static std::shared_ptr<AssetPackage> LoadFromMemory(std::span<const std::uint8_t> bytes, std::string name = "memory");
  static std::shared_ptr<AssetPackage> LoadFromFile(const std::filesystem::path& path);

  const std::string& name() const { return m_name; }
  // One asset per package: the picture template, named as its root.
  std::vector<std::string> GetAllAssetNames() const;
  const package::PictureData& data() const;

  // Builds the template (its root inactive, kept across scene loads) the
  // first time and returns it after; null for an unknown name or after Unload.
  std::shared_ptr<GameObject> LoadAsset(std::string_view assetName);
  // The same, as a task (the build is quick; it completes at once).
  Task<std::shared_ptr<GameObject>> LoadAssetAsync(std::string assetName);
  // Builds a fresh copy under `parent` (or as a root of the active scene),
  // active as the data says. Null after Unload.
  std::shared_ptr<GameObject> Instantiate(Transform* parent = nullptr, PictureObjects* objects = nullptr);
  // The objects of the template's build (empty before LoadAsset).
  const PictureObjects& templateObjects() const { return m_templateObjects; }

  // Forgets the data; with `unloadAllLoadedObjects` the template and every
  // copy still alive are destroyed at once.
  void Unload(bool unloadAllLoadedObjects);
  bool IsUnloaded() const { return m_prepared == nullptr; }

  // The game's components for a fresh build (the picture, its pieces and
  // colours). Runs inside the build, before the tree wakes. Set for the
  // current App (each App's world starts without one).
  using Binder = std::function<void(const package::PictureData&, PictureObjects&)>;
  static void SetBinder(Binder binder);

 private:
  static std::shared_ptr<const Prepared> Prepare(std::span<const std::uint8_t> bytes, const std::string& name);
  std::shared_ptr<GameObject> Build(Transform* parent, bool asTemplate, PictureObjects& objects);

  std::string m_name;
  std::shared_ptr<const Prepared> m_prepared;
  Handle<GameObject> m_template;
  PictureObjects m_templateObjects;
  std::vector<Handle<GameObject>> m_copies;
};

}  // namespace engine
