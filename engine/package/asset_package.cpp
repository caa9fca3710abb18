/*
 * Turns the bytes of a picture package into scene objects in two stages. Prepare parses the bytes
 * and makes the meshes and vector graphics once, touching no scene objects, so the async loaders
 * can run it on the pool. Build then creates a fresh object tree from that prepared data, for the
 * inactive template that LoadAsset hands out and for each copy made by Instantiate. Weak handles
 * track both, so the scene keeps ownership. Unload drops the prepared data, after which LoadAsset
 * and Instantiate log an error and return null.
 */
#include "engine/package/asset_package.h"

#include <fstream>
#include <system_error>

#include "engine/log.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics3d.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/vector_art_renderer.h"
#include "engine/scheduler.h"
#include "engine/slots.h"

namespace engine {

// Held as const once Prepare returns, because each tree built from the package reads the same
// instance.
struct AssetPackage::Prepared {
  package::PictureData data;
  // Same order as data.pieces: Build takes pieceMeshes[i] for piece i.
  std::vector<std::shared_ptr<Mesh>> pieceMeshes;  // by piece index, shared by every build
  std::vector<VectorGraphic> art;                  // by art record
};

namespace {

// The binder of the App's world.
struct BinderSlot {
  AssetPackage::Binder binder;
};

// One binder per world, so SetBinder affects the later builds of every package in it. An empty
// binder turns the step off.
AssetPackage::Binder& TheBinder() { return World().Get<BinderSlot>().binder; }

// Returns the whole file, or nullopt with `error` set. It logs nothing itself; the callers add the
// path.
std::optional<std::vector<std::uint8_t>> ReadBytes(const std::filesystem::path& path, std::string& error) {
  std::error_code ec;
  // The error_code overload reports a missing or unreadable path through `ec` instead of throwing.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = "cannot read: " + ec.message();
    return std::nullopt;
  }
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (size > package::kMaxFileSize) {
    error = "file larger than a package may be";
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::ifstream in(path, std::ios::binary);
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
    error = "cannot read the file";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

AssetPackage::AssetPackage(PrivateTag, std::string name, std::shared_ptr<const Prepared> prepared)
    : m_name(std::move(name)), m_prepared(std::move(prepared)) {}

AssetPackage::~AssetPackage() = default;

void AssetPackage::SetBinder(Binder binder) { TheBinder() = std::move(binder); }

// Returns null after logging when the bytes do not parse. `name` is used only in that message.
std::shared_ptr<const AssetPackage::Prepared> AssetPackage::Prepare(std::span<const std::uint8_t> bytes,
                                                                    const std::string& name) {
  std::string error;
  auto data = package::ParsePackage(bytes, &error);
  if (!data) {
    Log::Error("Picture package " + name + " is not readable: " + error);
    return nullptr;
  }
  auto prepared = std::make_shared<Prepared>();
  prepared->pieceMeshes.reserve(data->pieces.size());
  for (const package::PieceData& piece : data->pieces) {
    const package::MeshData& m = data->meshes[piece.mesh];
    auto mesh = Mesh::Create(data->nodes[piece.node].name);
    std::vector<Vector3> vertices;
    vertices.reserve(m.vertices.size());
    // Package vertices are flat; they are placed in the z = 0 plane.
    for (const Vector2& v : m.vertices) vertices.emplace_back(v.x, v.y, 0.0f);
    mesh->SetVertices(std::move(vertices));
    // Colors are optional: a mesh without them keeps what Mesh::Create gave it.
    if (!m.colors.empty()) mesh->SetColors32(m.colors);
    mesh->SetTriangles(std::vector<int>(m.indices.begin(), m.indices.end()));
    prepared->pieceMeshes.push_back(std::move(mesh));
  }
  prepared->art.reserve(data->art.size());
  for (const package::ArtData& art : data->art) {
    VectorGraphic graphic;
    // Each art record becomes a graphic with a single layer, its shapes in record order.
    graphic.layers.emplace_back();
    auto& shapes = graphic.layers.back().shapes;
    shapes.reserve(art.shapes.size());
    for (const package::ArtShape& s : art.shapes) {
      const package::MeshData& m = data->meshes[s.mesh];
      VectorShape shape;
      shape.fillColor = s.fill;
      shape.vertices = m.vertices;
      shape.triangles.assign(m.indices.begin(), m.indices.end());
      shapes.push_back(std::move(shape));
    }
    prepared->art.push_back(std::move(graphic));
  }
  // Moved last, since both loops above still read from `data`.
  prepared->data = std::move(*data);
  return prepared;
}

std::shared_ptr<AssetPackage> AssetPackage::LoadFromMemory(std::span<const std::uint8_t> bytes, std::string name) {
  auto prepared = Prepare(bytes, name);
  if (!prepared) return nullptr;
  // `name` may be moved here because Prepare has already finished with it.
  return std::make_shared<AssetPackage>(PrivateTag{}, std::move(name), std::move(prepared));
}

std::shared_ptr<AssetPackage> AssetPackage::LoadFromFile(const std::filesystem::path& path) {
  std::string error;
  auto bytes = ReadBytes(path, error);
  if (!bytes) {
    Log::Error("Picture package " + path.string() + ": " + error);
    return nullptr;
  }
  return LoadFromMemory(*bytes, path.string());
}

Task<std::shared_ptr<AssetPackage>> AssetPackage::LoadFromFileAsync(std::filesystem::path path) {
  std::string name = path.string();
  // The job holds its own copies of path and name; the coroutine still needs its `name` after the
  // wait, for the new package.
  auto job = [path, name]() -> std::shared_ptr<const Prepared> {
    std::string error;
    auto bytes = ReadBytes(path, error);
    if (!bytes) {
      Log::Error("Picture package " + name + ": " + error);
      return nullptr;
    }
    return Prepare(*bytes, name);
  };
  std::shared_ptr<const Prepared> prepared = co_await RunOnPool(std::move(job));
  if (!prepared) co_return nullptr;
  co_return std::make_shared<AssetPackage>(PrivateTag{}, std::move(name), std::move(prepared));
}

Task<std::shared_ptr<AssetPackage>> AssetPackage::LoadFromMemoryAsync(std::vector<std::uint8_t> bytes) {
  auto job = [bytes = std::move(bytes)]() { return Prepare(bytes, "memory"); };
  std::shared_ptr<const Prepared> prepared = co_await RunOnPool(std::move(job));
  if (!prepared) co_return nullptr;
  co_return std::make_shared<AssetPackage>(PrivateTag{}, "memory", std::move(prepared));
}

// A package offers one asset, named after its root node, node 0.
std::vector<std::string> AssetPackage::GetAllAssetNames() const {
  if (!m_prepared) return {};
  return {m_prepared->data.nodes[0].name};
}

// Gives an empty record after Unload. A reference taken before Unload must not be used after it.
const package::PictureData& AssetPackage::data() const {
  static const package::PictureData kEmpty;
  return m_prepared ? m_prepared->data : kEmpty;
}

std::shared_ptr<GameObject> AssetPackage::LoadAsset(std::string_view assetName) {
  if (!m_prepared) {
    Log::Error("Picture package " + m_name + ": LoadAsset after Unload");
    return nullptr;
  }
  if (assetName != m_prepared->data.nodes[0].name) {
    Log::Error("Picture package " + m_name + " has no asset \"" + std::string(assetName) + "\"");
    return nullptr;
  }
  // lock() gives null once the template has been destroyed, so the next call builds a new one;
  // until then every call returns the same object.
  if (auto existing = m_template.lock()) return existing;
  m_templateObjects = {};
  auto root = Build(nullptr, true, m_templateObjects);
  m_template = root;
  return root;
}

Task<std::shared_ptr<GameObject>> AssetPackage::LoadAssetAsync(std::string assetName) {
  co_return LoadAsset(assetName);
}

std::shared_ptr<GameObject> AssetPackage::Instantiate(Transform* parent, PictureObjects* objects) {
  if (!m_prepared) {
    Log::Error("Picture package " + m_name + ": Instantiate after Unload");
    return nullptr;
  }
  PictureObjects local;
  PictureObjects& out = objects ? *objects : local;
  // Build appends to art and pieces, so leftovers from an earlier call would shift the new entries
  // away from their indices.
  out = {};
  auto root = Build(parent, false, out);
  // Dead handles are dropped here to keep the list from growing: with three copies of which two
  // are destroyed, this call leaves two entries, the survivor and the new one.
  std::erase_if(m_copies, [](const Handle<GameObject>& h) { return !Alive(h); });
  m_copies.emplace_back(root);
  return root;
}

std::shared_ptr<GameObject> AssetPackage::Build(Transform* parent, bool asTemplate, PictureObjects& objects) {
  const Prepared& p = *m_prepared;
  const package::PictureData& d = p.data;
  // Components wait for Awake until the outermost scope closes, so they wake with the full tree
  // and whatever the binder set.
  BuildScope scope;
  objects.isTemplate = asTemplate;
  objects.nodes.resize(d.nodes.size(), nullptr);
  std::shared_ptr<GameObject> root;
  for (std::size_t i = 0; i < d.nodes.size(); ++i) {
    const package::Node& n = d.nodes[i];
    // A parent must come before its children in the list: node 2 with parent 1 reads nodes[1],
    // filled on the previous pass. Node 0 ignores its own parent field.
    Transform* parentTransform = i == 0 ? parent : objects.nodes[n.parent]->transform();
    auto object = GameObject::Create(n.name, parentTransform);
    // The template's root stays inactive: nothing in it wakes or draws.
    object->SetActive(i == 0 && asTemplate ? false : n.active);
    object->SetLayer(n.layer);
    Transform* t = object->transform();
    t->SetLocalPosition(n.position);
    t->SetLocalRotation(n.rotation.normalized());
    t->SetLocalScale(n.scale);
    objects.nodes[i] = object.get();
    // Only the root needs a strong reference here; the others are owned by their parents.
    if (i == 0) root = std::move(object);
  }
  objects.root = root.get();
  objects.art.reserve(d.art.size());
  for (std::size_t i = 0; i < d.art.size(); ++i) {
    auto* renderer = objects.nodes[d.art[i].node]->AddComponent<VectorArtRenderer>();
    renderer->SetGraphic(p.art[i]);
    objects.art.push_back(renderer);
  }
  objects.pieces.reserve(d.pieces.size());
  // Sized up front with nulls so that index i means piece i even when a piece has no collider.
  objects.colliders.assign(d.pieces.size(), nullptr);
  objects.meshColliders.assign(d.pieces.size(), nullptr);
  for (std::size_t i = 0; i < d.pieces.size(); ++i) {
    const package::PieceData& piece = d.pieces[i];
    GameObject* object = objects.nodes[piece.node];
    object->AddComponent<MeshFilter>()->SetSharedMesh(p.pieceMeshes[i]);
    objects.pieces.push_back(object->AddComponent<MeshRenderer>());
    if (piece.meshCollider) {
      const package::MeshData& m = d.meshes[piece.mesh];
      auto* collider = object->AddComponent<MeshCollider>();
      collider->SetMesh(std::span<const Vector2>(m.vertices), std::span<const std::uint32_t>(m.indices));
      objects.meshColliders[i] = collider;
    }
    // The collider may sit on a different node from the piece it belongs to.
    if (piece.colliderNode != package::kNone) {
      const package::PolygonData& poly = d.polygons[piece.polygon];
      auto* collider = objects.nodes[piece.colliderNode]->AddComponent<PolygonCollider2D>();
      collider->SetPathCount(static_cast<int>(poly.rings.size()));
      for (std::size_t k = 0; k < poly.rings.size(); ++k) collider->SetPath(static_cast<int>(k), poly.rings[k]);
      objects.colliders[i] = collider;
    }
  }
  // Runs after every renderer and collider exists and before the scope closes.
  if (const Binder& binder = TheBinder()) binder(d, objects);
  // Copies are left out, so a scene load may destroy them.
  if (asTemplate) DontDestroyOnLoad(root.get());
  return root;
}

// With false, the built objects live on but the package forgets them, so a later Unload(true)
// cannot destroy them.
void AssetPackage::Unload(bool unloadAllLoadedObjects) {
  if (unloadAllLoadedObjects) {
    for (Handle<GameObject>& h : m_copies)
      if (GameObject* o = h.get()) DestroyImmediate(o);
    if (GameObject* o = m_template.get()) DestroyImmediate(o);
  }
  m_copies.clear();
  m_template.reset();
  m_templateObjects = {};
  m_prepared.reset();
}

}  // namespace engine
