/*
 * Walks through loading, showing and tiling an image in one coroutine that waits for the space key
 * twice. Reading the file goes to the pool, and the coroutine takes the bytes up again when that
 * is done. Both early exits and the normal end set the done flag, so a caller that polls it is not
 * left waiting.
 */
#include "debug/test_texture_map.h"

#include <fstream>
#include <iterator>

#include "core/image_map.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/render/texture.h"
#include "engine/scheduler.h"
#include "engine/time.h"
#include "engine/ui/raw_image.h"

namespace debug {
namespace {

bool SpacePressed() { return engine::Input::GetKeyDown(engine::KeyCode::Space); }

}  // namespace

void TestTextureMap::Start() { StartTask(Run()); }

engine::Task<void> TestTextureMap::Run() {
  engine::Log::Info("<color=green>Press space to continue</color>");
  co_await engine::Until(SpacePressed);
  co_await engine::NextFrame();
  engine::Log::Info("Beginning...");
  engine::Log::Info("Load texture from file");
  // The path is copied into the lambda, so the pool work does not read the component's field.
  auto read = [path = texturePath] {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector, which the check below reports as 0
    // bytes.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  std::vector<std::uint8_t> bytes = co_await engine::RunOnPool(read);
  engine::Log::Info("Texture bytes loaded");
  co_await engine::NextFrame();

  // Checked before creating the texture, as width and height default to 0 and have to be set on
  // the component.
  if (width <= 0 || height <= 0 || bytes.empty()) {
    engine::Log::Error("TestTextureMap: nothing to show (" + std::to_string(bytes.size()) + " bytes, " +
                       std::to_string(width) + "x" + std::to_string(height) + ")");
    m_done = true;
    co_return;
  }
  auto texture = engine::Texture2D::Create(width, height, engine::TextureFormat::RGB24);
  engine::Log::Info("Created texture [" + std::to_string(width) + "x" + std::to_string(height) + "]");
  if (!texture->LoadImage(bytes)) {
    engine::Log::Error("TestTextureMap: " + texturePath + " is no image");
    m_done = true;
    co_return;
  }
  engine::Log::Info("Texture loaded from bytes");
  if (auto* raw = rawImage.get()) raw->SetTexture(texture);
  engine::Log::Info("Texture preview showed");
  co_await engine::NextFrame();

  engine::Log::Info("<color=green>Press space to create ImageMap</color>");
  co_await engine::Until(SpacePressed);
  auto map = core::ImageMap::CreateNew(texture, engine::TextureFormat::RGB24);
  const bool initialized = co_await map->InitializeTexture(core::ImageMap::SIZE, core::ImageMap::TOTAL_SIZE, true);
  if (initialized && map->TextureMap()) {
    // Cells are appended row by row. With three cells to a row and an empty list at the start, row
    // 1, cell 2 ends up at index 5.
    for (const auto& row : *map->TextureMap())
      for (const auto& cell : row) textures.push_back(cell);
  }
  engine::Log::Info("<color=#0F1>Done!</color>");
  m_done = true;
  co_await engine::NextFrame();
}

void TestTextureMap::Update() {
  if (auto* spinner = animationObject.get()) {
    engine::Transform* t = spinner->transform();
    const engine::Vector3 angles = t->localEulerAngles();
    // Scaling by the frame time keeps the speed independent of the frame rate: a frame of 0.02 s
    // turns it by 10 degrees.
    t->SetLocalEulerAngles({angles.x, angles.y, angles.z + kSpinDegreesPerSecond * engine::Time::deltaTime()});
  }
}

}  // namespace debug
