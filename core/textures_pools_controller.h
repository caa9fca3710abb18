#pragma once
// Pools of textures reused by width, height and format.
//
// Every temporary texture is borrowed with GetTexture2D and given back with
// ReleaseTexture. ClearAllPools(false) destroys every texture the pools know
// (handed out or free); ClearAllPools(true) destroys only the free ones, and
// the borrowers keep theirs. The pools are the current App's. Main thread only.

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>

#include "core/ordered_map.h"
#include "engine/render/texture.h"

namespace core {

// A generic pool: items handed out (m_active) and free items (m_deactive).
template <class T>
class MiniPool {
 public:
  MiniPool() = default;
  virtual ~MiniPool() = default;
  MiniPool(const MiniPool&) = delete;
  MiniPool& operator=(const MiniPool&) = delete;

  virtual int InitCount() const = 0;
  virtual T GetNewInstance() = 0;

  virtual void Init() {
    m_destroying = false;
    for (int i = 0; i < InitCount(); ++i) Enqueue(GetNewInstance());
  }

  virtual T Spawn() {
    if (m_destroying) return T{};
    T item;
    if (!m_deactive.empty()) {
      item = std::move(m_deactive.front());
      m_deactive.pop_front();
      m_queued.erase(item);
    } else {
      item = GetNewInstance();
    }
    m_active.insert(item);
    return item;
  }

  virtual void Despawn(const T& item) {
    if (m_destroying) return;
    m_active.erase(item);
    Enqueue(item);
  }

  virtual void Destroy(bool softClear) {
    if (!softClear) {
      m_destroying = true;
      m_active.clear();
    }
    m_deactive.clear();
    m_queued.clear();
  }

  bool destroying() const { return m_destroying; }
  std::size_t ActiveCount() const { return m_active.size(); }
  std::size_t FreeCount() const { return m_deactive.size(); }
  bool IsActive(const T& item) const { return m_active.count(item) != 0; }
  bool IsFree(const T& item) const { return m_queued.count(item) != 0; }

 protected:
  void Enqueue(T item) {
    if (m_queued.insert(item).second) m_deactive.push_back(std::move(item));
  }

  bool m_destroying = false;
  std::unordered_set<T> m_active;
  std::deque<T> m_deactive;
  std::unordered_set<T> m_queued;  // what m_deactive holds, for the membership test
};

using TexturePtr = std::shared_ptr<engine::Texture2D>;

class TexturesPool : public MiniPool<TexturePtr> {
 public:
  TexturesPool() = default;

  // Sets the size and format only.
  void Init(int width, int height, engine::TextureFormat format);
  using MiniPool::Init;

  int InitCount() const override { return 16; }
  TexturePtr GetNewInstance() override;
  TexturePtr Spawn() override;
  void Despawn(const TexturePtr& texture) override;
  void Destroy(bool softClear) override;
  // Counts a texture of this pool's size and format as handed out by it.
  void AddInstanceToPool(const TexturePtr& texture);
  // Forgets a handed-out texture without taking it back.
  void Forget(const TexturePtr& texture) { m_active.erase(texture); }

  std::pair<int, int> sizes() const { return m_sizes; }
  engine::TextureFormat textureFormat() const { return m_textureFormat; }
  bool Fits(const engine::Texture2D& texture) const;

 private:
  std::pair<int, int> m_sizes{1024, 1024};
  engine::TextureFormat m_textureFormat = engine::TextureFormat::RGB24;
};

class TexturesPoolsController {
 public:
  // A texture of exactly that size and format; its pixels are undefined.
  static TexturePtr GetTexture2D(int width, int height, engine::TextureFormat textureFormat);
  // Gives a borrowed texture back; a missing one is ignored, one no pool
  // takes is destroyed.
  static void ReleaseTexture(const TexturePtr& texture);
  // Forgets every pool. Hard (false): every texture of every pool is
  // destroyed; soft (true): only the free ones.
  static void ClearAllPools(bool softClear);
  // A borrowed texture changed size or format in place: move its bookkeeping
  // to the pool of its new key.
  static void OnTextureChanged(const TexturePtr& texture, int oldWidth, int oldHeight,
                               engine::TextureFormat oldTextureFormat);

  // "768|768|RGB24".
  static std::string Key(int width, int height, engine::TextureFormat format);
  // The pool registered under a key, or null (inspection).
  static TexturesPool* FindPool(const std::string& key);
  static std::size_t PoolCount();

 private:
  static OrderedMap<std::string, std::shared_ptr<TexturesPool>>& Pools();
};

}  // namespace core
