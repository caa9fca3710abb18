// The launch screen: a soft background, the logo (a colour wheel drawn in
// code), the title and the subtitle; and the splash canvas of the same look
// that covers the menu while start-up prepares it.

#include <cmath>
#include <memory>
#include <vector>

#include "app/templates/app_templates.h"
#include "app/templates/ui_build.h"
#include "engine/render/texture.h"
#include "engine/slots.h"
#include "engine/templates.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "shell/splash_screen_loader.h"

namespace app {
namespace {

// A wheel of six paint colours around a white hub, with a soft edge; drawn
// once per App.
std::shared_ptr<engine::ui::Sprite> LogoSprite() {
  // The type is local to this function, so the slot it selects in the World belongs to this sprite
  // alone. Both splash builders call here and share the first result.
  struct Slot {
    std::shared_ptr<engine::ui::Sprite> sprite;
  };
  // A reference into the slot, not a copy: the assignment at the end is what fills the cache.
  std::shared_ptr<engine::ui::Sprite>& sprite = engine::World().Get<Slot>().sprite;
  if (sprite) return sprite;
  constexpr int kSize = 256;
  const engine::Color paints[] = {{0.95f, 0.36f, 0.38f, 1}, {0.98f, 0.66f, 0.25f, 1}, {0.98f, 0.86f, 0.33f, 1},
                                  {0.45f, 0.78f, 0.45f, 1}, {0.33f, 0.62f, 0.90f, 1}, {0.62f, 0.45f, 0.85f, 1}};
  auto texture = engine::Texture2D::Create(kSize, kSize, engine::TextureFormat::RGBA32);
  std::vector<engine::Color> pixels(static_cast<std::size_t>(kSize * kSize));
  // The centre is 127.5, between the two middle pixels, and the same value serves as the radius,
  // so r is 1 at the texture's edge.
  const float c = (kSize - 1) / 2.0f;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float dx = x - c, dy = y - c;
      const float r = std::sqrt(dx * dx + dy * dy) / c;
      // Pixels outside the circle keep this clear white, which leaves the corners transparent.
      engine::Color color{1, 1, 1, 0};
      if (r <= 1.0f) {
        float angle = std::atan2(dy, dx);
        // atan2 returns -π to π; the shift brings the lower half into 0 to 2π so that the wedge
        // index cannot be negative.
        if (angle < 0) angle += 2 * engine::kPi;
        // A sixth of a turn per paint: -π/2 becomes 3π/2, then 4.5, so wedge 4, the blue. The
        // modulo covers an angle that rounds up to a full turn, which would index past the six
        // paints.
        const int wedge = static_cast<int>(angle / (2 * engine::kPi) * 6) % 6;
        color = r < 0.36f ? engine::Color{1, 1, 1, 1} : paints[wedge];
        // (1 - r) * c is the distance to the rim in pixels. Alpha rises over the outer 1.5 of
        // them: 0.75 pixels inside the rim gives 0.5.
        color.a = std::clamp((1.0f - r) * c / 1.5f, 0.0f, 1.0f);  // anti-aliased rim
      }
      pixels[static_cast<std::size_t>(y * kSize + x)] = color;
    }
  texture->SetPixels(pixels);
  texture->Apply();
  sprite = engine::ui::Sprite::Create(texture);
  return sprite;
}

std::shared_ptr<engine::GameObject> BuildSplash() {
  auto root = engine::ui::CreateUIObject(kSplashScreenTemplate);
  auto* canvas = root->AddComponent<engine::ui::Canvas>();
  canvas->SetSortingOrder(kSplashSortOrder);
  root->AddComponent<engine::ui::CanvasScaler>();
  auto* loader = root->AddComponent<shell::SplashScreenLoader>();
  // The loader gets the root that it sits on itself, along with handles to the four graphics
  // below.
  loader->destroyCanvas = engine::Ref(root.get());

  auto bg = build::Stretched("Background", root->transform());
  loader->bg = engine::Ref<engine::ui::Graphic>(build::Fill(bg.get(), {0.99f, 0.97f, 0.93f, 1}));

  auto logo = engine::ui::CreateUIObject("Logo", root->transform());
  // The logo spans 0 to 360 units above the centre, and the title's box starts 40 below it.
  build::Rect(logo.get(), {0.5f, 0.5f}, {0.5f, 0.5f}, {360, 360}, {0, 180});
  auto* logoImage = logo->AddComponent<engine::ui::Image>();
  logoImage->SetSprite(LogoSprite());
  loader->logo = engine::Ref<engine::ui::Graphic>(logoImage);

  auto title = engine::ui::CreateUIObject("Title", root->transform());
  build::Rect(title.get(), {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 160}, {0, -120});
  loader->title = engine::Ref<engine::ui::Graphic>(build::Label(title.get(), "Zelvo", 120, {0.22f, 0.22f, 0.30f, 1}));

  auto subtitle = engine::ui::CreateUIObject("Subtitle", root->transform());
  build::Rect(subtitle.get(), {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 90}, {0, -230});
  loader->subtitle =
      engine::Ref<engine::ui::Graphic>(build::Label(subtitle.get(), "Colour by number", 56, {0.45f, 0.45f, 0.52f, 1}));
  return root;
}

// The splash canvas: under the white overlay, over the menu and the windows.
std::shared_ptr<engine::GameObject> BuildSplashCanvas() {
  // Repeats the background, logo and title of BuildSplash with equal numbers, without subtitle or
  // loader. Change the values in both builders together, or the picture jumps when one canvas
  // takes over from the other.
  auto root = engine::ui::CreateUIObject(kSplashCanvasTemplate);
  auto* canvas = root->AddComponent<engine::ui::Canvas>();
  canvas->SetSortingOrder(kSplashCanvasSortOrder);
  root->AddComponent<engine::ui::CanvasScaler>();

  auto bg = build::Stretched("Background", root->transform());
  build::Fill(bg.get(), {0.99f, 0.97f, 0.93f, 1});

  auto logo = engine::ui::CreateUIObject("Logo", root->transform());
  build::Rect(logo.get(), {0.5f, 0.5f}, {0.5f, 0.5f}, {360, 360}, {0, 180});
  logo->AddComponent<engine::ui::Image>()->SetSprite(LogoSprite());

  auto title = engine::ui::CreateUIObject("Title", root->transform());
  build::Rect(title.get(), {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 160}, {0, -120});
  build::Label(title.get(), "Zelvo", 120, {0.22f, 0.22f, 0.30f, 1});
  return root;
}

}  // namespace

void RegisterSplashTemplates() {
  engine::Templates::Register(kSplashScreenTemplate, BuildSplash);
  engine::Templates::Register(kSplashCanvasTemplate, BuildSplashCanvas);
}

}  // namespace app
