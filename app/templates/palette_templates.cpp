// The colour palette of the game scene, for the phone canvas (1080 × 1920)
// and the tablet one (1536 × 2048): the strip of colour pages after the
// booster page, the dots under it, and the templates the palette makes its
// pages, buttons and dots from.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/templates/app_templates.h"
#include "app/templates/ui_build.h"
#include "colouring/ui_hint.h"
#include "colouring/ui_symbol_animation.h"
#include "colouring/ui_symbol_item.h"
#include "colouring/ui_symbol_page.h"
#include "colouring/ui_symbols_panel.h"
#include "engine/render/texture.h"
#include "engine/slots.h"
#include "engine/templates.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/horizontal_layout_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scroll_snap.h"
#include "engine/ui/sprite.h"
#include "engine/ui/table_layout_group.h"
#include "engine/ui/text.h"

namespace app {
namespace {

using engine::Color;
using engine::Vector2;
using engine::ui::Image;
using engine::ui::RectTransform;
using engine::ui::Sprite;

// Builds the object trees of the palette and draws the white shapes they are tinted from. Each
// builder makes a root, hangs images and texts under it, then hands the parts to the root's
// colouring component through handles, so that component can drive them without searching the
// tree. Templates refer to one another by name: a page instantiates buttons, the panel
// instantiates the hint button, and the panel also carries the names of the page and dot templates
// for later use. The shapes are drawn once and kept in a shared slot that the builders read.
constexpr const char* kSymbolPageTemplate = "SymbolPage";
constexpr const char* kSymbolButtonTemplate = "SymbolButton";
constexpr const char* kSymbolPointTemplate = "SymbolPoint";
constexpr const char* kBoosterPointTemplate = "SymbolBoosterPoint";
constexpr const char* kHintButtonTemplate = "HintButton";
// Button slots a page is built with; a page makes more when it needs them.
constexpr int kPageSlots = 10;

// A white shape on a square texture of `size` pixels. `inside` gives the
// signed distance (negative inside) of a pixel centre to the shape's edge, in
// units where the texture's inscribed circle has radius 1 less a margin of
// two pixels, so a round edge never meets the texture's border.
template <class Inside>
std::shared_ptr<Sprite> ShapeSprite(int size, Inside inside) {
  auto texture = engine::Texture2D::Create(size, size);
  std::vector<Color> pixels(static_cast<std::size_t>(size) * size);
  // With the 192 pixel textures used here `half` is 96 and `unit` 94, so radius 1 ends two pixels
  // short of the border.
  const float half = size / 2.0f, unit = half - 2;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // The added half moves from the pixel's corner to its centre: at size 192 column 0 gives
      // -95.5 / 94, about -1.016, and column 191 the same with a plus sign, so shapes come out
      // symmetric.
      const float px = (x + 0.5f - half) / unit, py = (y + 0.5f - half) / unit;
      // An alpha edge one pixel wide.
      const float d = inside(px, py) * unit;
      // A centre half a pixel inside gives alpha 1, one on the edge 0.5, and half a pixel outside
      // 0. The colour stays white even where alpha is 0, so the shape lives in alpha alone and an
      // Image can tint it freely.
      pixels[static_cast<std::size_t>(y) * size + x] = Color(1, 1, 1, std::clamp(0.5f - d, 0.0f, 1.0f));
    }
  texture->SetPixels(pixels);
  texture->Apply();
  return Sprite::Create(texture);
}

struct Sprites {
  std::shared_ptr<Sprite> disc, ring, halo, check, diamond;
};

// Drawn once per App.
const Sprites& PaletteSprites() {
  // The slot starts out empty, and `disc` doubles as the mark that the set has been drawn. A new
  // shape belongs below the early return, or it would be redrawn on each call.
  Sprites& s = engine::World().Get<Sprites>();
  if (s.disc) return s;
  constexpr int kSize = 192;
  s.disc = ShapeSprite(kSize, [](float x, float y) { return std::hypot(x, y) - 1.0f; });
  // The progress and selection ring: a band from 0.84 to the rim.
  s.ring = ShapeSprite(kSize, [](float x, float y) {
    const float r = std::hypot(x, y);
    // The larger of two distances keeps what lies inside both: within the rim and beyond 0.84. At
    // r = 0.9 it is max(-0.1, -0.06) = -0.06, inside; at r = 0.5 it is 0.34, outside. The band is
    // 0.16 × 94, about 15 pixels wide.
    return std::max(r - 1.0f, 0.84f - r);
  });
  // The selected button's outer halo: a thin band.
  s.halo = ShapeSprite(kSize, [](float x, float y) {
    const float r = std::hypot(x, y);
    return std::max(r - 1.0f, 0.93f - r);
  });
  // A check mark: two strokes.
  s.check = ShapeSprite(kSize, [](float x, float y) {
    const auto segment = [x, y](float ax, float ay, float bx, float by) {
      const float vx = bx - ax, vy = by - ay;
      // `t` is how far along the stroke the nearest point lies. The clamp holds it between the two
      // ends, which measures to the segment rather than to an endless line and rounds the ends.
      // The two ends must differ, or the division is by zero.
      const float t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
      return std::hypot(x - ax - t * vx, y - ay - t * vy);
    };
    // The smaller distance joins both strokes, and taking off 0.13 thickens them to 0.26, about 24
    // pixels. They share the corner (-0.18, -0.45), so there is no gap. That corner has the lowest
    // y, so the mark stands upright when row 0 of the texture is its bottom row.
    return std::min(segment(-0.62f, 0.02f, -0.18f, -0.45f), segment(-0.18f, -0.45f, 0.65f, 0.5f)) - 0.13f;
  });
  // The sum |x| + |y| - 1 grows √2 times faster than the true distance to a slanted edge. The
  // factor 0.7071 undoes that, so the soft edge stays one pixel wide as on the round shapes.
  s.diamond = ShapeSprite(kSize, [](float x, float y) { return (std::fabs(x) + std::fabs(y) - 1.0f) * 0.7071f; });
  return s;
}

// Raycasts are turned off, so decoration never takes a touch from the graphic meant to receive it;
// a caller that wants touches turns them back on. The local shared pointer ends with the call, so
// callers count on the tree under `parent` to keep the returned image alive.
engine::ui::Image* Shape(const std::string& name, engine::Transform* parent, const std::shared_ptr<Sprite>& sprite,
                         Vector2 anchorMin, Vector2 anchorMax, Color color = Color::white()) {
  auto object = engine::ui::CreateUIObject(name, parent);
  build::Rect(object.get(), anchorMin, anchorMax);
  auto* image = build::Fill(object.get(), color);
  image->SetSprite(sprite);
  image->SetRaycastTarget(false);
  return image;
}

// One colour button: the colour's disc, the progress ring round its rim,
// the selection ring with its outer halo, the number, and the finished mark
// over all.
std::shared_ptr<engine::GameObject> BuildSymbolButton() {
  const Sprites& sprites = PaletteSprites();
  auto root = engine::ui::CreateUIObject(kSymbolButtonTemplate);
  build::Rect(root.get(), {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200});
  auto* item = root->AddComponent<colouring::UISymbolItem>();

  // Shared by the disc, the progress ring, the number and the finished mark so that they line up:
  // a 160 unit square, 20 in from each side of the 200 unit button.
  const Vector2 discMin{0.1f, 0.1f}, discMax{0.9f, 0.9f};
  // A faint rim, so a white colour shows on the white strip.
  Shape("Rim", root->transform(), sprites.disc, {0.09f, 0.09f}, {0.91f, 0.91f}, {0, 0, 0, 0.12f});
  auto* disc = Shape("Background", root->transform(), sprites.disc, discMin, discMax);
  // The disc is the one graphic of the button that takes touches. Everything drawn over it has
  // raycasts off, so a press on the number or the mark still lands here.
  disc->SetRaycastTarget(true);
  auto* button = root->AddComponent<engine::ui::Button>();
  // No press effect from the Button itself, which would otherwise alter the disc and with it the
  // colour being offered.
  button->SetTransition(engine::ui::Selectable::Transition::None);
  button->SetTargetGraphic(disc);

  auto* progress = Shape("Progress", root->transform(), sprites.ring, discMin, discMax);
  progress->SetType(Image::Type::Filled);
  progress->SetFillMethod(Image::FillMethod::Radial360);
  progress->SetFillOrigin(2);  // from the top
  progress->SetFillClockwise(true);
  // At 0 nothing of the ring is drawn; 0.25 would show the quarter from the top round to the
  // right.
  progress->SetFillAmount(0);

  auto* selection = Shape("Selection", root->transform(), sprites.ring, {0.17f, 0.17f}, {0.83f, 0.83f});
  // The halo's anchors are fractions of the selection ring, not of the button. The ring is 0.66 ×
  // 200 = 132 units across, so the halo is 1.46 × 132, about 193, and stays just inside the
  // button. As a child it also appears and disappears with the ring's object.
  auto* halo = Shape("SecondCircle", selection->transform(), sprites.halo, {-0.23f, -0.23f}, {1.23f, 1.23f});

  auto number = engine::ui::CreateUIObject("Number", root->transform());
  build::Rect(number.get(), discMin, discMax);
  auto* text = build::Label(number.get(), "", colouring::UISymbolItem::DEFAULT_FONT_SIZE, Color::white());
  text->SetRaycastTarget(false);

  // Made last, so it draws over its siblings. The container has no graphic of its own; it lets the
  // disc, the check and the pop animation be handled as one object.
  auto finished = engine::ui::CreateUIObject("Finished", root->transform());
  build::Rect(finished.get(), discMin, discMax);
  auto* finishedMain = Shape("FinishedMain", finished->transform(), sprites.disc, {0, 0}, {1, 1});
  auto* finishedIcon = Shape("FinishedIcon", finished->transform(), sprites.check, {0.27f, 0.27f}, {0.73f, 0.73f});
  auto* pop = finished->AddComponent<colouring::UISymbolAnimation>();
  pop->clip = colouring::UISymbolAnimation::Clip::Pop;
  pop->duration = 0.4f;
  finished->SetActive(false);

  item->_button = engine::Ref(button);
  item->_backgroundImage = engine::Ref(disc);
  item->m_selectionMain = engine::Ref(selection);
  // Despite the field's name this is the radial progress ring; the ring that marks a selection is
  // in `m_selectionMain`.
  item->m_selectionBackground = engine::Ref(progress);
  item->m_secondCircle = engine::Ref(halo);
  item->_numberText = engine::Ref(text);
  item->m_finishedMain = engine::Ref(finishedMain);
  item->m_finishedIcon = engine::Ref(finishedIcon);
  item->_animation = engine::Ref(pop);
  item->_finished = engine::Ref(finished.get());
  return root;
}

// One page: a table of button slots, hidden until the palette fills them.
std::shared_ptr<engine::GameObject> BuildSymbolPage() {
  auto root = engine::ui::CreateUIObject(kSymbolPageTemplate);
  // Pinned to the left edge and stretched to the parent's height. No width is given here, so the
  // page has to be sized when it is placed.
  build::Rect(root.get(), {0, 0}, {0, 1});
  auto* page = root->AddComponent<colouring::UISymbolPage>();
  auto* table = root->AddComponent<engine::ui::TableLayoutGroup>();
  table->SetChildAlignment(engine::TextAnchor::MiddleCenter);
  table->SetRowSpacing(0);
  table->SetColumnSpacing(8);
  page->m_tableLayoutGroup = engine::Ref(table);
  // The same template the loop below uses, so a slot the page adds later matches the ones it was
  // built with.
  page->m_itemTemplate = kSymbolButtonTemplate;
  for (int i = 0; i < kPageSlots; ++i) {
    auto slot = engine::Instantiate(kSymbolButtonTemplate, root->transform());
    // Slots start hidden, so a page with fewer than ten colours shows no blank buttons. The list
    // keeps child order: item i is the i-th child of the page.
    slot->SetActive(false);
    page->m_symbolItems.emplace_back(slot->GetComponent<colouring::UISymbolItem>());
  }
  root->SetActive(false);
  return root;
}

std::shared_ptr<engine::GameObject> BuildPoint(const char* name, const std::shared_ptr<Sprite>& sprite, float size) {
  auto root = engine::ui::CreateUIObject(name);
  build::Rect(root.get(), {0.5f, 0.5f}, {0.5f, 0.5f}, {size, size});
  auto* image = build::Fill(root.get(), colouring::UISymbolsPanel::PointUnselected);
  image->SetSprite(sprite);
  image->SetRaycastTarget(false);
  // The dot component gets its image directly, as the one thing it needs for changing from the
  // unselected colour set above.
  root->AddComponent<colouring::UISymbolsPanelPaginationDot>()->m_image = engine::Ref(image);
  return root;
}

// The hint button: a ring round the selected colour's disc with its
// number, and the counter badge at its top right.
std::shared_ptr<engine::GameObject> BuildHintButton() {
  const Sprites& sprites = PaletteSprites();
  auto root = engine::ui::CreateUIObject(kHintButtonTemplate);
  build::Rect(root.get(), {0, 0}, {1, 1});
  auto* hint = root->AddComponent<colouring::UIHint>();
  // The animation sits on the root, so the disc, ring, number and badge belong to one animated
  // tree.
  auto* pop = root->AddComponent<colouring::UISymbolAnimation>();
  pop->clip = colouring::UISymbolAnimation::Clip::Pop;
  pop->duration = 0.35f;

  auto* ring = Shape("Ring", root->transform(), sprites.ring, {0.06f, 0.06f}, {0.94f, 0.94f}, build::palette::kAccent);
  // The ring takes the touches for the whole button; the disc, number and badge over it let them
  // through.
  ring->SetRaycastTarget(true);
  auto* button = root->AddComponent<engine::ui::Button>();
  button->SetTransition(engine::ui::Selectable::Transition::None);
  button->SetTargetGraphic(ring);
  // The callback holds a handle instead of a raw pointer, and a click does nothing once the handle
  // no longer resolves.
  engine::Handle<colouring::UIHint> self = engine::Ref(hint);
  button->onClick.Add([self] {
    if (auto* h = self.get()) h->UIHintAction();
  });
  Shape("Rim", root->transform(), sprites.disc, {0.17f, 0.17f}, {0.83f, 0.83f}, {0, 0, 0, 0.12f});
  auto* colour = Shape("SelectedColor", root->transform(), sprites.disc, {0.18f, 0.18f}, {0.82f, 0.82f});
  auto number = engine::ui::CreateUIObject("Number", root->transform());
  build::Rect(number.get(), {0.18f, 0.18f}, {0.82f, 0.82f});
  auto* numberText = build::Label(number.get(), "", 64, Color::white());
  numberText->SetRaycastTarget(false);

  auto badge = engine::ui::CreateUIObject("Count", root->transform());
  // In the 200 unit slot this is an 80 unit square, reaching 4 units past the top and right edges.
  build::Rect(badge.get(), {0.62f, 0.62f}, {1.02f, 1.02f});
  Shape("Background", badge->transform(), sprites.disc, {0, 0}, {1, 1}, build::palette::kAccent);
  auto countObject = engine::ui::CreateUIObject("Text", badge->transform());
  build::Rect(countObject.get(), {0, 0}, {1, 1});
  auto* countText = build::Label(countObject.get(), "", 46, Color::white());
  countText->SetRaycastTarget(false);

  // The handle is to the whole badge, so its disc and its number can be hidden together.
  hint->m_uiCount = engine::Ref(badge.get());
  hint->m_uiCountText = engine::Ref(countText);
  hint->m_selectedColor = engine::Ref(colour);
  hint->m_selectedColorNumberText = engine::Ref(numberText);
  hint->_animation = engine::Ref(pop);
  return root;
}

// The measures in which the phone and tablet panels differ; the rest of the layout is shared.
struct PanelLook {
  const char* name;
  float dotsBand;  // height of the dots' row under the strip
  float dotSpacing;
};

// The palette: anchored along the bottom of its parent, the strip of pages
// on top and the dots under it. The booster page holds the hint button's
// place.
std::shared_ptr<engine::GameObject> BuildSymbolsPanel(const PanelLook& look) {
  auto root = engine::ui::CreateUIObject(look.name);
  // The 200 is the strip's height and must agree with the strip and the hint slot below. The phone
  // panel comes to 200 + 56 = 256 and the tablet one to 264. With the pivot at the bottom, a
  // change of height grows upward.
  auto* rt = build::Rect(root.get(), {0, 0}, {1, 0}, {0, 200 + look.dotsBand});
  rt->SetPivot({0.5f, 0});
  build::Fill(root.get(), Color::white());
  root->AddComponent<engine::ui::CanvasGroup>();
  auto* panel = root->AddComponent<colouring::UISymbolsPanel>();
  auto* entry = root->AddComponent<colouring::UISymbolAnimation>();
  entry->clip = colouring::UISymbolAnimation::Clip::Rise;
  entry->duration = 0.45f;

  auto strip = engine::ui::CreateUIObject("Strip", root->transform());
  auto* stripRect = build::Rect(strip.get(), {0, 1}, {1, 1}, {0, 200});
  stripRect->SetPivot({0.5f, 1});
  // An invisible graphic still gives the strip a surface for touches, so a drag can start in the
  // gaps between buttons.
  build::Fill(strip.get(), Color::clear());
  strip->AddComponent<engine::ui::RectMask2D>();
  auto content = engine::ui::CreateUIObject("Content", strip->transform());
  build::Rect(content.get(), {0, 0}, {0, 1});
  auto* scroll = strip->AddComponent<engine::ui::ScrollRect>();
  scroll->SetContent(static_cast<RectTransform*>(content->transform()));
  scroll->horizontal = true;
  scroll->vertical = false;
  // With inertia on, the content would coast after release and work against the snap, which is
  // what settles it on a page.
  scroll->inertia = false;
  auto* snap = strip->AddComponent<engine::ui::HorizontalScrollSnap>();
  // Screen 0 is the booster page, the first child of the content.
  snap->startingScreen = 0;

  auto booster = engine::ui::CreateUIObject("BoosterPage", content->transform());
  build::Rect(booster.get(), {0, 0}, {0, 1});
  auto hintSlot = engine::ui::CreateUIObject("HintSlot", booster->transform());
  build::Rect(hintSlot.get(), {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200});
  // If no hint button comes back, the bonus list stays empty and the panel is still built. The
  // cast makes the handle one of the base type the list holds.
  if (auto hintButton = engine::Instantiate(kHintButtonTemplate, hintSlot->transform()))
    panel->m_bonuses.push_back(
        engine::Ref(static_cast<colouring::UIBonusBase*>(hintButton->GetComponent<colouring::UIHint>())));

  auto points = engine::ui::CreateUIObject("Points", root->transform());
  auto* pointsRect = build::Rect(points.get(), {0.5f, 0}, {0.5f, 0}, {0, look.dotsBand});
  pointsRect->SetPivot({0.5f, 0});
  auto* row = points->AddComponent<engine::ui::HorizontalLayoutGroup>();
  row->SetSpacing(look.dotSpacing);
  row->SetChildAlignment(engine::TextAnchor::MiddleCenter);
  // Control and expansion are off in both directions, so each dot keeps its own size, 22 or 26,
  // instead of being stretched to fill the row.
  row->SetChildControlWidth(false);
  row->SetChildControlHeight(false);
  row->SetChildForceExpandWidth(false);
  row->SetChildForceExpandHeight(false);
  auto* fitter = points->AddComponent<engine::ui::ContentSizeFitter>();
  fitter->SetHorizontalFit(engine::ui::ContentSizeFitter::FitMode::PreferredSize);
  // Off as built, so the row keeps its width of 0 until the fitter is enabled through
  // `m_sizeFitter`. On the phone, one booster dot and four colour dots would then measure 26 + 4 ×
  // 22 + 4 × 18 = 186.
  fitter->SetEnabled(false);

  panel->m_scrollSnap = engine::Ref(snap);
  panel->m_strip = engine::Ref(stripRect);
  panel->m_contentAnimation = engine::Ref(entry);
  // These three are names rather than objects, so they must match the names registered at the end.
  panel->m_pageTemplate = kSymbolPageTemplate;
  panel->m_pointTemplate = kSymbolPointTemplate;
  panel->m_pointBoosterTemplate = kBoosterPointTemplate;
  panel->m_pointsContainer = engine::Ref(pointsRect);
  panel->m_sizeFitter = engine::Ref(fitter);
  return root;
}

}  // namespace

// Templates that instantiate others come after the ones they use: the button before the page, the
// hint button before both panels.
void RegisterPaletteTemplates() {
  engine::Templates::Register(kSymbolButtonTemplate, BuildSymbolButton);
  engine::Templates::Register(kSymbolPageTemplate, BuildSymbolPage);
  engine::Templates::Register(kSymbolPointTemplate,
                              [] { return BuildPoint(kSymbolPointTemplate, PaletteSprites().disc, 22); });
  // A diamond fills half its square and a disc about 79%, so 26 against 22 gives roughly 338 and
  // 380 square units, and the two kinds of dot look close in size.
  engine::Templates::Register(kBoosterPointTemplate,
                              [] { return BuildPoint(kBoosterPointTemplate, PaletteSprites().diamond, 26); });
  engine::Templates::Register(kHintButtonTemplate, BuildHintButton);
  engine::Templates::Register(kSymbolsPanelPhoneTemplate,
                              [] { return BuildSymbolsPanel({kSymbolsPanelPhoneTemplate, 56, 18}); });
  engine::Templates::Register(kSymbolsPanelTabletTemplate,
                              [] { return BuildSymbolsPanel({kSymbolsPanelTabletTemplate, 64, 22}); });
}

}  // namespace app
