// The picture cell (a square card: the preview, its spinner over a white
// placeholder, and the completed, day and bonus badges) and today's picture
// banner (the preview beside a two-line title).

#include <string>

#include "app/templates/app_templates.h"
#include "app/templates/ui_build.h"
#include "core/sprite_map.h"
#include "core/ui_widgets/button_pointer.h"
#include "engine/templates.h"
#include "engine/ui/raw_image.h"
#include "menu/daily_banner.h"
#include "menu/model_ui.h"

namespace app {
namespace {

using engine::Color;
using engine::Vector2;
using namespace build::palette;

const Color kCard{1, 1, 1, 1};
const Color kPlaceholder{0.93f, 0.93f, 0.95f, 1};
const Color kDone{0.27f, 0.72f, 0.45f, 1};
const Color kBonus{0.98f, 0.76f, 0.18f, 1};
const Color kBanner{0.42f, 0.36f, 0.78f, 1};

// A rectangle filling its parent but for `inset` pixels on every side.
std::shared_ptr<engine::GameObject> Inset(const std::string& name, engine::Transform* parent, float inset) {
  auto object = build::Stretched(name, parent);
  build::Rect(object.get(), {0, 0}, {1, 1}, {-2 * inset, -2 * inset});
  return object;
}

// The preview's two views: a single texture and a tiled image of 3 × 3 cells.
void PreviewViews(engine::Transform* parent, float inset, engine::Handle<engine::ui::RawImage>& single,
                  engine::Handle<core::SpriteMap>& tiled) {
  auto preview = Inset("Preview", parent, inset);
  auto* raw = preview->AddComponent<engine::ui::RawImage>();
  raw->SetRaycastTarget(false);
  preview->SetActive(false);
  single = engine::Ref(raw);

  auto map = Inset("Map", parent, inset);
  auto* sprites = map->AddComponent<core::SpriteMap>();
  constexpr int kCells = 3;
  // Listed row by row from the bottom row.
  for (int row = 0; row < kCells; ++row) {
    for (int col = 0; col < kCells; ++col) {
      auto cell = engine::ui::CreateUIObject("Cell" + std::to_string(row * kCells + col), map->transform());
      auto* rt = build::Rect(cell.get(), {col / float(kCells), row / float(kCells)},
                             {(col + 1) / float(kCells), (row + 1) / float(kCells)});
      rt->SetSizeDelta({0, 0});
      auto* image = cell->AddComponent<engine::ui::RawImage>();
      image->SetRaycastTarget(false);
      sprites->_rawImages.push_back(image);
    }
  }
  map->SetActive(false);
  tiled = engine::Ref(sprites);
}

// A square badge with a glyph.
std::shared_ptr<engine::GameObject> Badge(const std::string& name, engine::Transform* parent, Vector2 anchor,
                                          Vector2 position, Color fill, const std::string& glyph, int size) {
  auto badge = engine::ui::CreateUIObject(name, parent);
  build::Rect(badge.get(), anchor, anchor, {96, 96}, position);
  build::Fill(badge.get(), fill)->SetRaycastTarget(false);
  auto label = build::Stretched("Text", badge->transform());
  build::Label(label.get(), glyph, size, kWhite)->SetRaycastTarget(false);
  return badge;
}

std::shared_ptr<engine::GameObject> BuildCell() {
  auto root = engine::ui::CreateUIObject(kModelCellTemplate);
  build::Rect(root.get(), {0.5f, 0.5f}, {0.5f, 0.5f}, {500, 500});
  // The touch area.
  build::Fill(root.get(), {1, 1, 1, 0});
  auto* pointer = root->AddComponent<core::ButtonPointer>();
  auto* cell = root->AddComponent<menu::ModelUI>();
  cell->m_pointer = engine::Ref(pointer);

  auto content = build::Stretched("Content", root->transform());
  cell->children.push_back(engine::Ref(content.get()));
  auto card = Inset("Card", content->transform(), 12);
  build::Fill(card.get(), kCard)->SetRaycastTarget(false);
  PreviewViews(card->transform(), 16, cell->rawImage, cell->_rawImagesMap);

  auto white = Inset("White", card->transform(), 16);
  build::Fill(white.get(), kPlaceholder)->SetRaycastTarget(false);
  cell->_white = engine::Ref(white.get());
  auto waiter = engine::ui::CreateUIObject("Waiter", card->transform());
  build::Rect(waiter.get(), {0.5f, 0.5f}, {0.5f, 0.5f}, {160, 80});
  build::Label(waiter.get(), "• • •", 44, kAccent)->SetRaycastTarget(false);
  cell->_waiter = engine::Ref(waiter.get());

  auto completed = Badge("Completed", card->transform(), {1, 0}, {-64, 64}, kDone, "✓", 60);
  completed->SetActive(false);
  cell->_completed = engine::Ref(completed.get());
  auto day = Badge("Day", card->transform(), {0, 1}, {64, -64}, kAccent, "", 48);
  cell->_textNum = engine::Ref(day->transform()->GetChild(0)->gameObject()->GetComponent<engine::ui::Text>());
  day->SetActive(false);
  cell->_day = engine::Ref(day.get());
  auto bonus = Badge("Bonus", card->transform(), {1, 1}, {-64, -64}, kBonus, "★", 60);
  bonus->SetActive(false);
  cell->m_bonusIcon = engine::Ref(bonus.get());

  auto id = engine::ui::CreateUIObject("Id", card->transform());
  build::Rect(id.get(), {0, 0}, {1, 0}, {0, 48}, {0, 40});
  build::Label(id.get(), "", 28, kInk)->SetRaycastTarget(false);
  id->SetActive(false);
  cell->m_idText = engine::Ref(id->GetComponent<engine::ui::Text>());
  return root;
}

std::shared_ptr<engine::GameObject> BuildBanner() {
  auto root = engine::ui::CreateUIObject(kDailyBannerTemplate);
  build::Rect(root.get(), {0, 1}, {1, 1}, {-48, 520}, {0, -284});
  build::Fill(root.get(), kBanner);
  auto* pointer = root->AddComponent<core::ButtonPointer>();
  auto* banner = root->AddComponent<menu::DailyBanner>();
  banner->_buttonPointer = engine::Ref(pointer);

  auto frame = engine::ui::CreateUIObject("Frame", root->transform());
  build::Rect(frame.get(), {0, 0.5f}, {0, 0.5f}, {460, 460}, {260, 0});
  build::Fill(frame.get(), kCard)->SetRaycastTarget(false);
  PreviewViews(frame->transform(), 14, banner->_preview, banner->_rawImagesMap);
  auto spinner = engine::ui::CreateUIObject("Loading", frame->transform());
  build::Rect(spinner.get(), {0.5f, 0.5f}, {0.5f, 0.5f}, {160, 80});
  build::Label(spinner.get(), "• • •", 44, kAccent)->SetRaycastTarget(false);
  banner->_loadingAnimation = engine::Ref(spinner.get());

  auto daily = engine::ui::CreateUIObject("Daily", root->transform());
  build::Rect(daily.get(), {0, 0.5f}, {1, 0.5f}, {-560, 110}, {280, 70});
  auto* dailyText = build::Label(daily.get(), "", 72, kWhite);
  dailyText->SetAlignment(engine::TextAnchor::MiddleLeft);
  dailyText->SetRaycastTarget(false);
  banner->_daily = engine::Ref(dailyText);
  auto date = engine::ui::CreateUIObject("Date", root->transform());
  build::Rect(date.get(), {0, 0.5f}, {1, 0.5f}, {-560, 90}, {280, -50});
  auto* dateText = build::Label(date.get(), "", 56, kSoft);
  dateText->SetAlignment(engine::TextAnchor::MiddleLeft);
  dateText->SetRaycastTarget(false);
  banner->_date = engine::Ref(dateText);
  return root;
}

}  // namespace

void RegisterCellTemplates() {
  engine::Templates::Register(kModelCellTemplate, BuildCell);
  engine::Templates::Register(kDailyBannerTemplate, BuildBanner);
}

}  // namespace app
