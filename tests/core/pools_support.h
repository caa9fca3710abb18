#pragma once
// A fresh App on a fake clock (and so with empty texture pools), for the
// texture tests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/textures_pools_controller.h"
#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/render/texture.h"
#include "engine/task.h"
#include "engine/testing/frame_driver.h"
#include "tests/support/app_fixture.h"
#include "engine/thread_pool.h"

namespace pools_test {

class PoolsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetStderr(false);
    StartApp();
  }
  void TearDown() override {
    StopApp();
    engine::Log::SetStderr(true);
  }
  void StartApp() {
    engine::AppOptions options;
    options.dataDir = root_ / "data";
    options.assetsDir = root_ / "assets";
    app_.emplace(options, std::make_shared<engine::testing::FakeClock>());
    frames_.emplace(*app_);
  }
  void StopApp() {
    frames_.reset();
    app_.reset();
  }
  // A new run: a fresh App, and with it fresh game state.
  void Restart() {
    StopApp();
    StartApp();
  }

  // Runs frames until the task completes (at most `maxFrames`).
  // Pool work is waited for before each frame, so its completion lands in
  // the next one.
  template <class T>
  bool Finish(engine::Task<T>& task, int maxFrames = 600) {
    return RunUntil([&] { return task.IsCompleted(); }, maxFrames);
  }
  bool RunUntil(const std::function<bool()>& pred, int maxFrames = 600) {
    return frames_->RunUntil(
        [&] {
          app_->Pool().WaitIdle();
          return pred();
        },
        maxFrames);
  }

  zelvo_test::TempDir tmp_{"zelvo-pools"};
  std::filesystem::path root_ = tmp_.path();
  std::optional<engine::App> app_;
  std::optional<engine::testing::FrameDriver> frames_;
};

// A texture whose pixel (x, y) is (x, y, x ^ y) in its low bytes.
inline core::TexturePtr Pattern(int w, int h, engine::TextureFormat format = engine::TextureFormat::RGB24) {
  auto t = core::TexturesPoolsController::GetTexture2D(w, h, format);
  std::vector<engine::Color32> px(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[static_cast<std::size_t>(y) * w + x] =
          engine::Color32(std::uint8_t(x), std::uint8_t(y), std::uint8_t((x ^ y) & 0xFF), 255);
  t->SetPixels32(px);
  t->Apply();
  return t;
}

}  // namespace pools_test
