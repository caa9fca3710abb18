/*
 * Builds a small scene under one root object: a camera, a picture made of three stacked layers, a
 * checker quad and a line of text. Disc and Ring generate the round shapes, appending to shared
 * vertex and index lists so several shapes can live in one. The picture is stacked by z: the
 * camera looks along +z from z = -10, so the art at z 2 is drawn first, the pieces at z 1 over it
 * and the outlines at z 0 last. Petals, pieces and outlines line up because they repeat the same
 * centre and radius formulas.
 */
#include "engine/render/demo.h"

#include <cmath>
#include <vector>

#include "engine/object.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/vector_art_renderer.h"
#include "engine/render/text.h"
#include "engine/render/texture.h"

namespace engine {
namespace {

// A regular polygon as a triangle fan.
void Disc(std::vector<Vector2>& v, std::vector<int>& t, Vector2 c, float r, int sides, float phase = 0) {
  // Indices are offset by the vertices already present, so a second disc in the same list does not
  // point into the first.
  const int base = static_cast<int>(v.size());
  v.push_back(c);
  for (int i = 0; i < sides; ++i) {
    const float a = phase + 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
    v.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  // The modulo closes the fan: with 40 sides the last triangle is base, base + 40, base + 1.
  for (int i = 0; i < sides; ++i) t.insert(t.end(), {base, base + 1 + i, base + 1 + (i + 1) % sides});
}

// A ring (outline) as a strip of quads.
void Ring(std::vector<Vector2>& v, std::vector<int>& t, Vector2 c, float r, float width, int sides) {
  // Two vertices per step, inner then outer, with the width centred on r: radius 1.7 and width
  // 0.08 run from 1.66 to 1.74.
  const int base = static_cast<int>(v.size());
  for (int i = 0; i < sides; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
    v.push_back({c.x + (r - width / 2) * std::cos(a), c.y + (r - width / 2) * std::sin(a)});
    v.push_back({c.x + (r + width / 2) * std::cos(a), c.y + (r + width / 2) * std::sin(a)});
  }
  for (int i = 0; i < sides; ++i) {
    // First vertices of this step and the next. With 48 sides the last step starts at base + 94
    // and wraps round to base.
    const int a = base + 2 * i, b = base + 2 * ((i + 1) % sides);
    t.insert(t.end(), {a, a + 1, b + 1, a, b + 1, b});
  }
}

VectorShape Shape(Color32 color) {
  VectorShape s;
  s.fillColor = color;
  return s;
}

std::shared_ptr<Mesh> DiscMesh(Vector2 c, float r, int sides) {
  std::vector<Vector2> v;
  std::vector<int> t;
  Disc(v, t, c, r, sides);
  auto mesh = Mesh::Create("piece");
  mesh->SetVertices({v.begin(), v.end()});
  mesh->SetTriangles(std::move(t));
  return mesh;
}

}  // namespace

GameObject* BuildRenderDemo() {
  BuildScope scope;
  auto root = GameObject::Create("Render demo");

  auto camObj = GameObject::Create("Main Camera", root->transform());
  camObj->transform()->SetPosition({0, 0, -10});
  auto* cam = camObj->AddComponent<Camera>();
  // Shows 9.6 units above and below the origin, so y from -9.6 to 9.6 is visible.
  cam->SetOrthographicSize(9.6f);
  cam->SetBackgroundColor({0.96f, 0.95f, 0.92f, 1});

  auto picture = GameObject::Create("Picture", root->transform());

  // Coloured art (z 2): a flower of petals around a centre, on a leaf.
  const Vector2 centre{0, -0.5f};
  VectorGraphic art;
  art.layers.resize(2);
  {
    VectorShape leaf = Shape({96, 170, 90, 255});
    leaf.vertices = {{-0.3f, -8}, {0.3f, -8}, {0.25f, -2}, {-0.25f, -2}, {3.5f, -5.5f}, {0.2f, -4.2f}};
    // The first two triangles form the stem; the third is the side leaf, joined to the stem's
    // upper right corner.
    leaf.triangles = {0, 1, 2, 0, 2, 3, 5, 4, 2};
    art.layers[0].shapes.push_back(leaf);
    const Color32 petals[6] = {{236, 94, 98, 255},  {246, 168, 72, 255}, {250, 214, 92, 255},
                               {122, 190, 226, 255}, {170, 132, 214, 255}, {240, 130, 180, 255}};
    for (int i = 0; i < 6; ++i) {
      VectorShape p = Shape(petals[i]);
      const float a = 2.0f * kPi * static_cast<float>(i) / 6.0f;
      // Neighbouring petal centres on the circle are 2.6 apart and the radius is 1.7, so petals
      // overlap and their order in the layer decides which shows.
      Disc(p.vertices, p.triangles, {centre.x + 2.6f * std::cos(a), centre.y + 2.6f * std::sin(a)}, 1.7f, 40);
      art.layers[1].shapes.push_back(p);
    }
    VectorShape heart = Shape({255, 236, 150, 255});
    // Radius 1.3 reaches past the petals' inner edge at 2.6 - 1.7 = 0.9, so the centre is added
    // last to lie over them.
    Disc(heart.vertices, heart.triangles, centre, 1.3f, 40);
    art.layers[1].shapes.push_back(heart);
  }
  auto artObj = GameObject::Create("Coloured art", picture->transform());
  artObj->transform()->SetPosition({0, 0, 2});
  artObj->AddComponent<VectorArtRenderer>()->SetGraphic(std::move(art));

  // Pieces (z 1): overlays sharing one material, each with its own colour:
  // idle (light grey), highlighted (blue, half transparent), filled (clear).
  auto pieceMaterial = Material::Create(ShaderKind::Tinted, "Piece");
  const Color idle{0.88f, 0.88f, 0.88f, 1}, highlighted{0.55f, 0.75f, 1.0f, 0.6f}, filled{1, 1, 1, 0};
  for (int i = 0; i < 6; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / 6.0f;
    auto obj = GameObject::Create("Piece " + std::to_string(i), picture->transform());
    obj->transform()->SetPosition({0, 0, 1});
    obj->SetLayer(14);
    obj->AddComponent<MeshFilter>()->SetSharedMesh(
        DiscMesh({centre.x + 2.6f * std::cos(a), centre.y + 2.6f * std::sin(a)}, 1.7f, 40));
    auto* r = obj->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(pieceMaterial);
    MaterialPropertyBlock block;
    // The colour goes into a block on this renderer, leaving the shared material alone. Pieces 0
    // to 2 have alpha 0 and let the art through, piece 3 is highlighted and pieces 4 and 5 are
    // idle.
    block.SetColor(Shader::ColorId(), i < 3 ? filled : (i == 3 ? highlighted : idle));
    r->SetPropertyBlock(block);
  }

  // Outlines (z 0): white shapes tinted with the border colour.
  VectorGraphic outline;
  outline.layers.resize(1);
  {
    VectorShape rings = Shape({255, 255, 255, 255});
    // The six rings and the centre's ring go into one shape, as they share a colour.
    for (int i = 0; i < 6; ++i) {
      const float a = 2.0f * kPi * static_cast<float>(i) / 6.0f;
      Ring(rings.vertices, rings.triangles, {centre.x + 2.6f * std::cos(a), centre.y + 2.6f * std::sin(a)}, 1.7f,
           0.08f, 48);
    }
    Ring(rings.vertices, rings.triangles, centre, 1.3f, 0.08f, 48);
    outline.layers[0].shapes.push_back(rings);
  }
  auto outlineObj = GameObject::Create("Outline art", picture->transform());
  outlineObj->SetLayer(15);
  auto* outlineRenderer = outlineObj->AddComponent<VectorArtRenderer>();
  outlineRenderer->SetGraphic(std::move(outline));
  outlineRenderer->SetTint({0.25f, 0.22f, 0.3f, 1});

  // A textured quad: a checker texture, drawn without filtering.
  auto checker = Texture2D::Create(8, 8, TextureFormat::RGB24);
  // Colours alternate with the parity of x + y. The quad is 2 units wide, so a texel covers 0.25
  // units.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      checker->SetPixel(x, y, (x + y) % 2 ? Color(0.3f, 0.3f, 0.35f, 1) : Color(0.95f, 0.95f, 1, 1));
  checker->SetFilterMode(FilterMode::Point);
  checker->Apply();
  auto texMaterial = Material::Create(ShaderKind::Textured, "Checker");
  texMaterial->SetMainTexture(checker);
  auto quad = Mesh::Create("quad");
  quad->SetVertices({{-4.6f, -8.6f, 0}, {-2.6f, -8.6f, 0}, {-2.6f, -6.6f, 0}, {-4.6f, -6.6f, 0}});
  quad->SetUV({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  quad->SetTriangles({0, 1, 2, 0, 2, 3});
  auto quadObj = GameObject::Create("Checker", root->transform());
  quadObj->AddComponent<MeshFilter>()->SetSharedMesh(quad);
  quadObj->AddComponent<MeshRenderer>()->SetSharedMaterial(texMaterial);

  // A line of text.
  auto title = GameObject::Create("Title", root->transform());
  title->transform()->SetPosition({0, 6.8f, 0});
  auto* text = title->AddComponent<TextRenderer>();
  // The escaped bytes are the UTF-8 form of a dash. The space after them ends the last hex escape;
  // a letter c directly behind it would be read as another digit.
  text->SetText("Zelvo \xE2\x80\x94 colour by number");
  // A reference into the renderer, so the assignments below change its own settings.
  TextSettings& s = text->settings();
  s.fontSize = 64;  // 0.64 world units with the default character size
  s.fontStyle = FontStyle::Bold;
  s.color = {0.2f, 0.18f, 0.26f, 1};
  s.alignment = TextAnchor::MiddleCenter;
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  s.verticalOverflow = VerticalWrapMode::Overflow;
  return root.get();
}

}  // namespace engine
