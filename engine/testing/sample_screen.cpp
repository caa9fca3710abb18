/*
 * Builds a complete demo screen in code, with all its pictures computed rather than loaded. Small
 * helpers create rect objects, stretch them and paint textures; BuildSampleScreen puts them
 * together as background, title bar, tab bar and a scrolling grid of cells. Sizes are shared by
 * plain numbers: the scroll view's insets repeat the bar heights, and the cell width assumes the
 * canvas's reference width. The object names matter too, because SampleScreenContent finds the
 * grid by its path.
 */
#include "engine/testing/sample_screen.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/horizontal_layout_group.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/button.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "engine/ui/text.h"

namespace engine::ui {

namespace {

// The static_cast relies on CreateUIObject giving its object a RectTransform; nothing checks it
// here.
RectTransform* Make(const std::string& name, Transform* parent) {
  return static_cast<RectTransform*>(CreateUIObject(name, parent)->transform());
}

// Makes `rt` fill its parent, less an inset on each side. The upper offset is measured from the
// parent's top right corner, so right and top are negated: insets of 160 below and 180 above give
// an offset minimum of (0, 160) and a maximum of (0, -180).
void Stretch(RectTransform* rt, float left = 0, float bottom = 0, float right = 0, float top = 0) {
  rt->SetAnchors({0, 0}, {1, 1});
  rt->SetPivot({0.5f, 0.5f});
  rt->SetOffsetMin({left, bottom});
  rt->SetOffsetMax({-right, -top});
}

// A small picture: a sky-to-sea gradient with a sun, different per cell.
std::shared_ptr<Texture2D> Picture(int seed) {
  const int n = 64;
  auto tex = Texture2D::Create(n, n);
  std::vector<Color32> px(static_cast<std::size_t>(n) * n);
  // Runs from 0 to 6/7 and repeats after seven seeds, so seeds 0 and 7 give the same picture.
  const float hue = static_cast<float>(seed % 7) / 7.0f;
  auto mix = [](float a, float b, float t) { return a + (b - a) * t; };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float t = static_cast<float>(y) / (n - 1);
      Color c{mix(0.15f + 0.5f * hue, 0.55f, t), mix(0.45f, 0.75f + 0.2f * hue, t), mix(0.75f, 0.95f, t), 1};
      // The layers overwrite each other in order: gradient, ground, sun. The ground covers rows 0
      // to 20, since 64 / 3 is 21.
      if (y < n / 3) c = {0.2f + 0.3f * hue, 0.6f - 0.2f * hue, 0.35f, 1};  // ground
      const float dx = static_cast<float>(x - 44), dy = static_cast<float>(y - 46);
      // Compares squared distances, so 64 means a radius of 8 texels around (44, 46).
      if (dx * dx + dy * dy < 64) c = {1.0f, 0.85f, 0.3f, 1};  // sun
      px[static_cast<std::size_t>(y) * n + x] = c;
    }
  tex->SetPixels32(px);
  tex->Apply();
  tex->SetName("sample picture");
  return tex;
}

// A detailed picture of n × n: neighbouring texels differ, as in a photo.
std::shared_ptr<Texture2D> DetailedPicture(int seed, int n) {
  auto tex = Texture2D::Create(n, n, TextureFormat::RGB24);
  std::vector<Color32> px(static_cast<std::size_t>(n) * n);
  // The shifts below would keep a zero state at zero for ever. The multiplier is odd, so each seed
  // from 0 up starts with a non-zero state.
  std::uint32_t h = 0x9E3779B9u * static_cast<std::uint32_t>(seed + 1);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // A xorshift step per texel: noise that looks random but is the same on each run for the
      // same seed and size, so screenshots can be compared.
      h ^= h << 13, h ^= h >> 17, h ^= h << 5;
      const int grain = static_cast<int>(h & 31u);
      // The mask wraps a channel instead of clamping it, which adds hard edges. With n = 64, seed
      // 1, x = 63 and no grain, red is 251 + 37 = 288, stored as 32.
      px[static_cast<std::size_t>(y) * n + x] = {static_cast<std::uint8_t>((x * 255 / n + seed * 37 + grain) & 255),
                                                  static_cast<std::uint8_t>((y * 255 / n + grain) & 255),
                                                  static_cast<std::uint8_t>((seed * 91 + (x ^ y) + grain) & 255), 255};
    }
  tex->SetPixels32(px);
  tex->Apply();
  tex->SetName("sample preview");
  return tex;
}

// A white square with rounded corners for 9-slicing.
std::shared_ptr<Sprite> RoundedSprite() {
  const int n = 48, r = 16;
  auto tex = Texture2D::Create(n, n);
  std::vector<Color32> px(static_cast<std::size_t>(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Clamping to 16..31 finds the nearest point of the inner square, so only texels near a
      // corner are measured diagonally. Texel (0, 0) lies about 22.6 from its centre and gets
      // alpha 0; texel (5, 5) lies about 15.6 away and gets about 0.94.
      const float cx = static_cast<float>(std::clamp(x, r, n - 1 - r)) + 0.5f;
      const float cy = static_cast<float>(std::clamp(y, r, n - 1 - r)) + 0.5f;
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      const float a = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
      px[static_cast<std::size_t>(y) * n + x] = Color(1, 1, 1, a);
    }
  tex->SetPixels32(px);
  tex->Apply();
  // The border equals the corner radius on all four sides, so slicing keeps the corners whole and
  // stretches only the 16 texels between them. Change the two together.
  return Sprite::Create(tex, {}, {0.5f, 0.5f}, 100, {static_cast<float>(r), static_cast<float>(r),
                                                      static_cast<float>(r), static_cast<float>(r)});
}

// A filled circle.
std::shared_ptr<Sprite> CircleSprite() {
  const int n = 64;
  auto tex = Texture2D::Create(n, n);
  std::vector<Color32> px(static_cast<std::size_t>(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Distance from the texel's centre to the middle of the texture. Alpha falls from 1 to 0
      // between 31 and 32, which smooths the rim.
      const float d = std::hypot(x + 0.5f - n / 2.0f, y + 0.5f - n / 2.0f);
      px[static_cast<std::size_t>(y) * n + x] = Color(1, 1, 1, std::clamp(n / 2.0f - d, 0.0f, 1.0f));
    }
  tex->SetPixels32(px);
  tex->Apply();
  return Sprite::Create(tex);
}

// Adds a text that fills `parent`. It is no raycast target, so a click on the words goes to the
// button or tab behind them.
Text* Label(Transform* parent, const std::string& text, int size, const Color& color, TextAnchor alignment) {
  RectTransform* rt = Make("Label", parent);
  Stretch(rt);
  auto* t = rt->gameObject()->AddComponent<Text>();
  t->SetText(text);
  t->SetFontSize(size);
  t->SetColor(color);
  t->SetAlignment(alignment);
  t->SetRaycastTarget(false);
  return t;
}

}  // namespace

std::shared_ptr<GameObject> BuildSampleScreen(const SampleScreenOptions& options) {
  auto root = CreateUIObject("SampleCanvas");
  auto* canvas = root->AddComponent<Canvas>();
  auto* scaler = root->AddComponent<CanvasScaler>();
  // The layout below counts in these units; matching by width keeps the canvas 1080 units wide
  // whatever the window's shape, and only the height varies.
  scaler->referenceResolution = {1080, 1920};
  scaler->matchWidthOrHeight = 0.0f;
  root->AddComponent<GraphicRaycaster>();
  canvas->UpdateDrivenRect();
  // Created only when none is current, so several screens can share one. It is not a child of the
  // canvas and so not part of the returned tree.
  if (!EventSystem::current()) GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  Transform* top = root->transform();
  const auto rounded = RoundedSprite();
  const auto circle = CircleSprite();

  // Background.
  RectTransform* bg = Make("Background", top);
  Stretch(bg);
  bg->gameObject()->AddComponent<Image>()->SetColor({0.95f, 0.95f, 0.97f, 1});

  // Title bar.
  RectTransform* bar = Make("TitleBar", top);
  // Anchored along the top edge: a width delta of 0 means as wide as the parent, and the height is
  // 180. The scroll view's top inset must match it.
  bar->SetAnchors({0, 1}, {1, 1});
  bar->SetPivot({0.5f, 1});
  bar->SetSizeDelta({0, 180});
  bar->SetAnchoredPosition({0, 0});
  bar->gameObject()->AddComponent<Image>()->SetColor({0.18f, 0.52f, 0.93f, 1});
  Text* title = Label(bar, "Library  <color=#ffe066><b>New</b></color>", 64, Color::white(), TextAnchor::MiddleCenter);
  (void)title;

  // Tab bar.
  RectTransform* tabs = Make("Tabs", top);
  tabs->SetAnchors({0, 0}, {1, 0});
  tabs->SetPivot({0.5f, 0});
  // The scroll view's bottom inset must match this height.
  tabs->SetSizeDelta({0, 160});
  tabs->SetAnchoredPosition({0, 0});
  tabs->gameObject()->AddComponent<Image>()->SetColor(Color::white());
  auto* tabLayout = tabs->gameObject()->AddComponent<HorizontalLayoutGroup>();
  tabLayout->SetPadding({24, 24, 24, 24});
  tabLayout->SetSpacing(24);
  auto* group = tabs->gameObject()->AddComponent<ToggleGroup>();
  const char* tabNames[] = {"New", "Popular", "Bonus"};
  for (int i = 0; i < 3; ++i) {
    RectTransform* tab = Make(tabNames[i], tabs);
    auto* img = tab->gameObject()->AddComponent<Image>();
    img->SetSprite(rounded);
    img->SetType(Image::Type::Sliced);
    img->SetColor({0.88f, 0.9f, 0.95f, 1});
    RectTransform* mark = Make("Checkmark", tab);
    Stretch(mark);
    auto* markImg = mark->gameObject()->AddComponent<Image>();
    markImg->SetSprite(rounded);
    markImg->SetType(Image::Type::Sliced);
    markImg->SetColor({0.18f, 0.52f, 0.93f, 1});
    // Leaves the tab's own image as the one that takes the click.
    markImg->SetRaycastTarget(false);
    Label(tab, tabNames[i], 44, i == 0 ? Color::white() : Color(0.2f, 0.2f, 0.25f, 1), TextAnchor::MiddleCenter);
    auto* toggle = tab->gameObject()->AddComponent<Toggle>();
    toggle->SetGraphic(markImg);
    toggle->SetGroup(group);
    // Set last, once the graphic and the group are in place, and without telling listeners. Only
    // the first tab starts on, which is why its label is white on the blue mark.
    toggle->SetIsOnWithoutNotify(i == 0);
  }

  // The scroll view between them.
  RectTransform* view = Make("Scroll", top);
  Stretch(view, 0, 160, 0, 180);
  // Invisible, but its raycast target is not switched off as on the decorative images, so a drag
  // that starts between cells can still reach the scroll view.
  view->gameObject()->AddComponent<Image>()->SetColor({1, 1, 1, 0});
  view->gameObject()->AddComponent<RectMask2D>();
  RectTransform* content = Make("Content", view);
  // Anchor and pivot both sit on the top edge, so the content grows downwards as rows are added
  // and its first row stays in place.
  content->SetAnchors({0, 1}, {1, 1});
  content->SetPivot({0.5f, 1});
  content->SetSizeDelta({0, 0});
  content->SetAnchoredPosition({0, 0});
  // Zero or negative counts become one column, which also keeps the division below from dividing
  // by zero.
  const int columns = std::max(1, options.columns);
  const float spacing = 36;
  // Takes a gap on each side of every column out of the width. Two columns give (1080 - 3 * 36) /
  // 2 = 486, and 2 * 486 + 3 * 36 is 1080 again. The width stays positive up to 28 columns.
  const float cell = (1080 - spacing * (columns + 1)) / columns;
  auto* grid = content->gameObject()->AddComponent<GridLayoutGroup>();
  // The extra 90 is the caption strip; the preview's bottom inset and the caption's height below
  // use the same number.
  grid->SetCellSize({cell, cell + 90});
  grid->SetSpacing({spacing, spacing});
  grid->SetPadding({static_cast<int>(spacing), static_cast<int>(spacing), static_cast<int>(spacing),
                    static_cast<int>(spacing)});
  grid->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
  grid->SetConstraintCount(columns);
  auto* fitter = content->gameObject()->AddComponent<ContentSizeFitter>();
  // The height follows the grid's rows, which gives the scroll view its range; the 0 set above is
  // only a start.
  fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
  auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
  scroll->SetContent(content);
  scroll->horizontal = false;

  std::vector<std::shared_ptr<Texture2D>> pictures;
  // Seven, because Picture repeats after that many seeds. Cell 9 shows picture 2.
  for (int i = 0; i < 7; ++i) pictures.push_back(Picture(i));
  for (int i = 0; i < options.cells; ++i) {
    RectTransform* c = Make("Cell" + std::to_string(i), content);
    auto* frame = c->gameObject()->AddComponent<Image>();
    frame->SetSprite(rounded);
    frame->SetType(Image::Type::Sliced);
    frame->SetColor(Color::white());
    c->gameObject()->AddComponent<Button>();
    RectTransform* pic = Make("Preview", c);
    Stretch(pic, 20, 90, 20, 20);
    auto* raw = pic->gameObject()->AddComponent<RawImage>();
    raw->SetTexture(options.distinctPreviewSize > 0 ? DetailedPicture(i, options.distinctPreviewSize)
                                                    : pictures[static_cast<std::size_t>(i) % pictures.size()]);
    raw->SetRaycastTarget(false);
    RectTransform* caption = Make("Caption", c);
    caption->SetAnchors({0, 0}, {1, 0});
    caption->SetPivot({0.5f, 0});
    // 40 narrower than the cell and centred, so the caption lines up with the preview, which is
    // inset by 20 on each side.
    caption->SetSizeDelta({-40, 90});
    caption->SetAnchoredPosition({0, 0});
    Label(caption, "Picture " + std::to_string(i + 1), 40, {0.15f, 0.15f, 0.2f, 1}, TextAnchor::MiddleLeft);
    // Progress ring in the corner.
    RectTransform* ring = Make("Progress", c);
    ring->SetAnchors({1, 0}, {1, 0});
    ring->SetPivot({1, 0});
    ring->SetSizeDelta({60, 60});
    // A ring 60 high raised by 15 sits in the middle of the 90-high caption strip.
    ring->SetAnchoredPosition({-24, 15});
    auto* ringBack = ring->gameObject()->AddComponent<Image>();
    ringBack->SetSprite(circle);
    ringBack->SetColor({0.88f, 0.9f, 0.95f, 1});
    ringBack->SetRaycastTarget(false);
    RectTransform* fill = Make("Fill", ring);
    Stretch(fill);
    auto* ringImg = fill->gameObject()->AddComponent<Image>();
    ringImg->SetSprite(circle);
    ringImg->SetColor({0.18f, 0.52f, 0.93f, 1});
    ringImg->SetType(Image::Type::Filled);
    ringImg->SetFillMethod(Image::FillMethod::Radial360);
    ringImg->SetFillOrigin(2);
    // Gives 0.01 to 1.00, so no ring is empty. As 37 and 100 share no factor, the first hundred
    // cells all differ: cell 0 has 0.01, cell 1 has 0.38, cell 3 has 0.12.
    ringImg->SetFillAmount(static_cast<float>((i * 37) % 100 + 1) / 100.0f);
    ringImg->SetRaycastTarget(false);
  }
  return root;
}

RectTransform* SampleScreenContent(GameObject* root) {
  if (!root) return nullptr;
  // The path repeats the names given in BuildSampleScreen, so a rename there must be made here
  // too.
  return dynamic_cast<RectTransform*>(root->transform()->Find("Scroll/Content"));
}

}  // namespace engine::ui
