#pragma once
// A headless App with a small screen, and helpers to build coloured quads.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"

namespace render_test {

inline std::filesystem::path MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelvo-render-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return std::filesystem::temp_directory_path();
  return pattern;
}

inline engine::AppOptions Options(const std::filesystem::path& dir) {
  engine::AppOptions o;
  o.headless = true;
  o.dataDir = dir;
  return o;
}

// A screen of width × height pixels where one world unit is one pixel and
// world (0, 0) is the bottom-left corner of the screen.
class SceneTest : public ::testing::Test {
 protected:
  explicit SceneTest(int width = 64, int height = 64)
      : m_dir(MakeTempDir()),
        app(Options(m_dir), std::make_shared<engine::testing::FakeClock>()),
        graphics(app, engine::GraphicsOptions{width, height}) {}
  ~SceneTest() override {
    app.Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }

  // A camera whose view matches the pixels of a width × height target.
  engine::Camera* PixelCamera(int width, int height, engine::Color background = {1, 1, 1, 1}) {
    auto obj = engine::GameObject::Create("Camera");
    obj->transform()->SetPosition({width / 2.0f, height / 2.0f, -10});
    auto* cam = obj->AddComponent<engine::Camera>();
    cam->SetOrthographicSize(height / 2.0f);
    cam->SetBackgroundColor(background);
    return cam;
  }

  // An axis-aligned quad [x0, x1] × [y0, y1] at depth z, coloured through a
  // shared tinted material and its own property block.
  engine::GameObject* Quad(const std::string& name, float x0, float y0, float x1, float y1, float z,
                           engine::Color color, engine::Transform* parent = nullptr) {
    auto obj = engine::GameObject::Create(name, parent);
    obj->transform()->SetPosition({0, 0, z});
    auto mesh = engine::Mesh::Create(name);
    mesh->SetVertices({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    obj->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
    auto* r = obj->AddComponent<engine::MeshRenderer>();
    r->SetSharedMaterial(TintedMaterial());
    engine::MaterialPropertyBlock block;
    block.SetColor("_Color", color);
    r->SetPropertyBlock(block);
    return obj.get();
  }

  const std::shared_ptr<engine::Material>& TintedMaterial() {
    if (!m_tinted) m_tinted = engine::Material::Create(engine::ShaderKind::Tinted, "Tinted");
    return m_tinted;
  }

  engine::Color32 ScreenAt(int x, int y) { return graphics.screen().At(x, y); }
  const std::filesystem::path& dir() const { return m_dir; }

 private:
  std::filesystem::path m_dir;

 protected:
  engine::App app;
  engine::Graphics graphics;

 private:
  std::shared_ptr<engine::Material> m_tinted;
};

inline bool Near(engine::Color32 a, engine::Color32 b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         std::abs(a.a - b.a) <= tolerance;
}

inline std::string Str(engine::Color32 c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
         std::to_string(c.a) + ")";
}

}  // namespace render_test
