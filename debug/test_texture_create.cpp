/*
 * Creates textures one after another in a coroutine while the per-frame update turns a spinner and
 * shows the frame rate. The fill alternates between computing a block of colours on the pool and
 * writing that block after the coroutine resumes. The update and the coroutine share no counters,
 * so the display keeps running while a fill is waiting.
 */
#include "debug/test_texture_create.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/render/color.h"
#include "engine/render/texture.h"
#include "engine/scheduler.h"
#include "engine/time.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace debug {
namespace {

constexpr double kPause = 0.001;

bool Pressed() { return engine::Input::GetMouseButtonDown(0) || engine::Input::touchCount() > 0; }

}  // namespace

engine::Task<void> TestTextureCreate::FillTexture(std::shared_ptr<engine::Texture2D> texture, int syncMax,
                                                  std::function<void()> written) {
  if (!texture) co_return;
  const int width = texture->width();
  const int total = width * texture->height();
  // A run of zero or less would keep the loop below from advancing, so one pixel is the least.
  const int run = std::max(1, syncMax);
  co_await engine::SecondsRealtime(kPause);
  for (int start = 0; start < total; start += run) {
    // The last run may be shorter. A 900 x 900 texture has 810000 pixels, which makes 81 runs of
    // 10000.
    const int count = std::min(run, total - start);
    // Captures plain numbers by value, so the pool work touches neither the texture nor this
    // coroutine's locals.
    auto colours = [start, count, width] {
      std::vector<engine::Color> out(static_cast<std::size_t>(count));
      for (int k = 0; k < count; ++k) {
        // Pixels are numbered row by row: with a width of 900, pixel 1805 is x = 5, y = 2.
        const int x = (start + k) % width, y = (start + k) / width;
        out[k] = engine::Color(float(x) / 1800.0f, float(y) / 1800.0f, float(x + y) / 1800.0f, 1.0f / 1800.0f);
      }
      return out;
    };
    std::vector<engine::Color> block = co_await engine::RunOnPool(colours);
    for (int k = 0; k < count; ++k) texture->SetPixel((start + k) % width, (start + k) / width, block[k]);
    if (written) written();
    co_await engine::SecondsRealtime(kPause);
  }
  // Applied once after the last run, not after each block.
  texture->Apply();
}

void TestTextureCreate::Start() { StartTask(Run()); }

engine::Task<void> TestTextureCreate::Run() {
  engine::Time::SetTargetFrameRate(kTargetFrameRate);
  co_await engine::Until(Pressed);
  for (int n = 0; n < kTextures; ++n) {
    engine::ui::RawImage* source = image.get();
    // Stays empty when there is no source image; the texture is then still created, filled and
    // counted, but not shown.
    std::shared_ptr<engine::GameObject> copy;
    if (source) {
      auto* rect = source->rectTransform();
      copy = engine::ui::CreateUIObject(source->gameObject()->name() + " " + std::to_string(n),
                                        source->transform()->parent());
      // The layout is copied value by value, so the copy starts out with the anchors, pivot, size
      // and position of the source.
      auto* copyRect = static_cast<engine::ui::RectTransform*>(copy->transform());
      copyRect->SetAnchors(rect->anchorMin(), rect->anchorMax());
      copyRect->SetPivot(rect->pivot());
      copyRect->SetSizeDelta(rect->sizeDelta());
      copyRect->SetAnchoredPosition(rect->anchoredPosition());
      copy->AddComponent<engine::ui::RawImage>();
    }
    auto texture = engine::Texture2D::Create(kSide, kSide, engine::TextureFormat::RGB24);
    co_await FillTexture(texture, syncMax);
    co_await engine::SecondsRealtime(kPause);
    // The texture is assigned only once it is completely filled.
    if (copy)
      if (auto* raw = copy->GetComponent<engine::ui::RawImage>()) raw->SetTexture(texture);
    ++m_created;
    co_await engine::Seconds(2);
  }
  engine::Log::Info("end");
}

void TestTextureCreate::Update() {
  const float delta = engine::Time::deltaTime();
  if (auto* spinner = viewFPSAnim.get()) {
    engine::Transform* t = spinner->transform();
    const engine::Vector3 angles = t->localEulerAngles();
    t->SetLocalEulerAngles({angles.x, angles.y, angles.z + 360.0f * delta});
  }
  // A frame without elapsed time has no rate, and dividing by it would give infinity.
  if (delta <= 0) return;
  const float fps = 1.0f / delta;
  if (auto* text = textFPS.get()) text->SetText("FPS: " + std::to_string(static_cast<int>(fps)));
  // maxfps starts at FLT_MAX, so the first frame after the warm-up sets it and later ones only
  // lower it.
  if (engine::Time::time() > kWarmUpSeconds && fps < maxfps) {
    maxfps = fps;
    if (auto* text = maxFPS.get()) text->SetText(std::to_string(static_cast<int>(fps)));
  }
}

}  // namespace debug
