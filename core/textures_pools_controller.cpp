/*
 * Hands out textures by exact width, height and format and takes them back for reuse. A request
 * builds a text key, finds or creates the pool under it and spawns from that pool; a release
 * rebuilds the key from the texture's current size and format. A texture resized in place while
 * borrowed therefore has to be reported through OnTextureChanged, which moves it between the
 * pools' active sets.
 */
#include "core/textures_pools_controller.h"

#include <vector>

#include "core/ddebug.h"
#include "engine/slots.h"

namespace core {

namespace {

bool Missing(const TexturePtr& t) { return !engine::Alive(t); }

}  // namespace

void TexturesPool::Init(int width, int height, engine::TextureFormat format) {
  m_sizes = {width, height};
  m_textureFormat = format;
}

TexturePtr TexturesPool::GetNewInstance() {
  auto texture = engine::Texture2D::Create(m_sizes.first, m_sizes.second, m_textureFormat, false);
  texture->SetWrapMode(engine::TextureWrapMode::Clamp);
  return texture;
}

bool TexturesPool::Fits(const engine::Texture2D& texture) const {
  return texture.width() == m_sizes.first && texture.height() == m_sizes.second &&
         texture.format() == m_textureFormat;
}

// Drops at most one destroyed texture from the active set per call; the loop has to stop there
// because erase invalidates its iterator.
TexturePtr TexturesPool::Spawn() {
  for (auto it = m_active.begin(); it != m_active.end(); ++it) {
    if (Missing(*it)) {
      m_active.erase(it);
      break;
    }
  }
  TexturePtr item = MiniPool::Spawn();
  if (!item || !Missing(item)) return item;
  // The free item was destroyed elsewhere: take the next one.
  for (;;) {
    // MiniPool::Spawn has already put the dead item in m_active, so it is taken out before the
    // next try. Once the free queue is empty, a newly created texture comes back, which fits and
    // ends the loop.
    m_active.erase(item);
    item = MiniPool::Spawn();
    if (!item) return item;  // only after a hard destroy, which the registry never reuses
    if (!Missing(item) && Fits(*item)) return item;
    m_active.erase(item);
    engine::Destroy(item);
  }
}

void TexturesPool::Despawn(const TexturePtr& texture) {
  if (Missing(texture)) return;
  // A texture resized or reformatted since it was spawned is destroyed instead of queued.
  if (Fits(*texture)) MiniPool::Despawn(texture);
  else engine::Destroy(texture);
}

void TexturesPool::Destroy(bool softClear) {
  // The textures are destroyed first, since the base call empties the containers that name them.
  if (!softClear)
    for (const auto& t : m_active) engine::Destroy(t);
  for (const auto& t : m_deactive) engine::Destroy(t);
  MiniPool::Destroy(softClear);
}

void TexturesPool::AddInstanceToPool(const TexturePtr& texture) {
  if (Missing(texture)) {
    DDebug::LogError("Instance is null");
    return;
  }
  if (!Fits(*texture)) {
    DDebug::LogError("Instance is wrong");
    return;
  }
  m_active.insert(texture);
}

OrderedMap<std::string, std::shared_ptr<TexturesPool>>& TexturesPoolsController::Pools() {
  struct Slot {
    OrderedMap<std::string, std::shared_ptr<TexturesPool>> pools;
  };
  return engine::World().Get<Slot>().pools;
}

std::string TexturesPoolsController::Key(int width, int height, engine::TextureFormat format) {
  // The separators keep sizes such as 12 × 345 and 123 × 45 apart.
  return std::to_string(width) + "|" + std::to_string(height) + "|" + engine::TextureFormatName(format);
}

TexturesPool* TexturesPoolsController::FindPool(const std::string& key) {
  auto* p = Pools().Find(key);
  return p ? p->get() : nullptr;
}

std::size_t TexturesPoolsController::PoolCount() { return Pools().size(); }

TexturePtr TexturesPoolsController::GetTexture2D(int width, int height, engine::TextureFormat textureFormat) {
  const std::string key = Key(width, height, textureFormat);
  TexturesPool* pool = FindPool(key);
  if (!pool) {
    auto created = std::make_shared<TexturesPool>();
    created->Init(width, height, textureFormat);
    pool = created.get();
    Pools().Add(key, std::move(created));
  }
  return pool->Spawn();
}

void TexturesPoolsController::ReleaseTexture(const TexturePtr& texture) {
  if (Missing(texture)) return;
  if (TexturesPool* pool = FindPool(Key(texture->width(), texture->height(), texture->format())))
    pool->Despawn(texture);
  else
    engine::Destroy(texture);
}

void TexturesPoolsController::ClearAllPools(bool softClear) {
  std::vector<std::shared_ptr<TexturesPool>> pools;
  pools.reserve(Pools().size());
  // These copies keep the pools alive once the registry is cleared, so a pool being destroyed can
  // no longer be found by key.
  for (auto& [key, pool] : Pools()) pools.push_back(pool);
  Pools().Clear();
  for (auto it = pools.rbegin(); it != pools.rend(); ++it) (*it)->Destroy(softClear);
}

void TexturesPoolsController::OnTextureChanged(const TexturePtr& texture, int oldWidth, int oldHeight,
                                               engine::TextureFormat oldTextureFormat) {
  if (Missing(texture)) return;
  // A 1024 × 1024 RGB24 texture scaled to 768 × 768 leaves the pool 1024|1024|RGB24 here and is
  // counted as active in 768|768|RGB24 below.
  if (TexturesPool* old = FindPool(Key(oldWidth, oldHeight, oldTextureFormat))) old->Forget(texture);
  const std::string key = Key(texture->width(), texture->height(), texture->format());
  TexturesPool* pool = FindPool(key);
  if (!pool) {
    auto created = std::make_shared<TexturesPool>();
    created->Init(texture->width(), texture->height(), texture->format());
    pool = created.get();
    Pools().Add(key, std::move(created));
  }
  pool->AddInstanceToPool(texture);
}

}  // namespace core
