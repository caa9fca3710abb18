// The completion window ("Windows/GameOverWindow"), phone and tablet, on the
// windows canvas: the title between the back and share buttons, the large
// preview in its frame (tiled view, raw view for the replay, loading mark,
// tap-to-replay hint), and the bottom panel with the replay button, the
// suggested next pictures and the more-pictures button. The covers the
// slide-in fades out lie over the game behind.

#include <memory>
#include <string>

#include "app/templates/app_templates.h"
#include "app/templates/ui_build.h"
#include "colouring/game_over_window.h"
#include "colouring/picture_share.h"
#include "core/sprite_map.h"
#include "engine/templates.h"
#include "engine/ui/aspect_ratio_fitter.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/raw_image.h"
#include "menu/model_ui.h"
#include "shell/languaged_text.h"

namespace app {
namespace {

using build::Localized;
using build::WindowTemplate;
using engine::Color;
using engine::GameObject;
using engine::Transform;
using shell::LocalizeKeys;

const Color kPage{0.97f, 0.96f, 0.99f, 1};
// Equal to kWhite today but used just for the two transition covers, so the fade's colour can
// change without touching the buttons, the mask or the light text.
const Color kCover{1, 1, 1, 1};
const Color kInk{0.13f, 0.13f, 0.15f, 1};
const Color kMuted{0.45f, 0.44f, 0.52f, 1};
const Color kAccent{0.42f, 0.36f, 0.78f, 1};
const Color kWhite{1, 1, 1, 1};
const Color kShadow{0, 0, 0, 0.18f};

// Sizes that differ between phone and tablet; the other offsets in this template are shared by
// both. kTablet fills the fields by position, so a field moved or inserted here shifts its values.
struct Layout {
  bool tablet = false;
  std::pair<int, int> resolution{1125, 2436};
  float topHeight = 300;
  // The preview frame, in fractions of the window: between the top and the
  // bottom panel on the shortest screens (2000 reference pixels high).
  engine::Vector2 frameMin{0.06f, 0.47f}, frameMax{0.94f, 0.84f};
  // The bottom panel, from its top: the replay button, the suggestions'
  // block (title and cells), and at its foot the more-pictures button.
  float bottomHeight = 900;
  // Side of a square suggestion cell. The cells stand 10 above the foot of a block 500 high whose
  // title takes the top 90, so a side over 400 would run into the title.
  float cellSize = 380;
};
const Layout kPhone{};
// On a 2048 high window the frame spans 942 to 1761 from the foot, which clears the 900 bottom
// panel and the 240 top strip (starting at 1808). Changing either height means checking these
// fractions again.
const Layout kTablet{true, {1536, 2048}, 240, {0.2f, 0.46f}, {0.8f, 0.86f}, 900, 340};

// Distances down from the panel's top, except kMoreCentre, which is measured up from its foot. In
// a panel 900 high the replay button takes 30 to 170, the suggestions 180 to 680 and the
// more-pictures strip 700 to 880, so a taller block needs a taller panel.
constexpr float kReplayFromTop = 100;
constexpr float kNextTop = 180, kNextHeight = 500;
constexpr float kMoreCentre = 110, kMoreHeight = 180;

// The one anchor serves as both minimum and maximum, so the button keeps its 150 square at any
// window size and `position` is its offset from that point. The returned pointer is not owning:
// the parent must keep the object alive once the local pointer is gone.
engine::ui::Button* RoundButton(const std::string& name, Transform* parent, engine::Vector2 anchor,
                                engine::Vector2 position, const std::string& glyph) {
  auto object = engine::ui::CreateUIObject(name, parent);
  build::Rect(object.get(), anchor, anchor, {150, 150}, position);
  auto* button = object->AddComponent<engine::ui::Button>();
  button->SetTargetGraphic(build::Fill(object.get(), kWhite));
  auto label = build::Stretched("Glyph", object->transform());
  // The glyph covers the whole button, so it gives up raycasts and lets the press reach the fill
  // below.
  build::Label(label.get(), glyph, 80, kAccent)->SetRaycastTarget(false);
  return button;
}

// Built like RoundButton, with a size and colours of the caller's choice and a caption taken from
// a localisation key instead of fixed text.
engine::ui::Button* WideButton(const std::string& name, Transform* parent, engine::Vector2 anchor,
                               engine::Vector2 size, engine::Vector2 position, LocalizeKeys key, Color fill,
                               Color ink) {
  auto object = engine::ui::CreateUIObject(name, parent);
  build::Rect(object.get(), anchor, anchor, size, position);
  auto* button = object->AddComponent<engine::ui::Button>();
  button->SetTargetGraphic(build::Fill(object.get(), fill));
  auto label = build::Stretched("Text", object->transform());
  Localized(label.get(), key, 56, ink)->SetRaycastTarget(false);
  return button;
}

// The preview frame's content: shadow, mask with the tiled and raw views,
// the loading mark, the tap target and the replay hint.
void BuildPreview(colouring::GameOverWindow* window, GameObject* frame) {
  // The largest square that fits the frame holds the whole preview. On the phone at 1125 × 2436
  // the frame is 990 wide and about 901 high, so the side is about 901.
  auto square = build::Stretched("Square", frame->transform());
  auto* fitter = square->AddComponent<engine::ui::AspectRatioFitter>();
  fitter->SetAspectMode(engine::ui::AspectRatioFitter::AspectMode::FitInParent);
  fitter->SetAspectRatio(1);
  auto shadow = engine::ui::CreateUIObject("Shadow", square->transform());
  // Stretched over the square and 24 larger, so 12 sticks out on each side; the shift of 10 down
  // makes that 22 below and 2 above. It is made before the mask so that it lies behind it.
  build::Rect(shadow.get(), {0, 0}, {1, 1}, {24, 24}, {0, -10});
  window->m_shadow = engine::Ref(build::Fill(shadow.get(), kShadow));
  auto maskObject = build::Stretched("Mask", square->transform());
  window->m_imageMask = engine::Ref(build::Fill(maskObject.get(), kWhite));

  // The tiled view: 3 × 3 cells of 256 in the 768 square, bottom row first.
  auto tiles = build::Stretched("PreviewMap", square->transform());
  auto* map = tiles->AddComponent<core::SpriteMap>();
  constexpr int kCells = 3;
  for (int row = 0; row < kCells; ++row) {
    for (int column = 0; column < kCells; ++column) {
      auto cell = engine::ui::CreateUIObject("Cell" + std::to_string(row) + std::to_string(column), tiles->transform());
      // Anchors in thirds let the tiles scale with the square. Row 1, column 2 spans x from 2/3 to
      // 1 and y from 1/3 to 2/3.
      const float x0 = float(column) / kCells, y0 = float(row) / kCells;
      build::Rect(cell.get(), {x0, y0}, {x0 + 1.0f / kCells, y0 + 1.0f / kCells});
      auto* raw = cell->AddComponent<engine::ui::RawImage>();
      raw->SetRaycastTarget(false);
      // The position in the list is row * 3 + column, counted from the bottom left, so the middle
      // right tile is entry 5. Swapping the loops would put the tiles' pictures in the wrong
      // places.
      map->_rawImages.push_back(raw);
    }
  }
  // The tiled and raw views both start hidden while the loading mark stays active, so a new
  // preview shows the mark until one of the views is turned on.
  tiles->SetActive(false);
  window->_rawImageMap = engine::Ref(map);

  auto rawObject = build::Stretched("PreviewRaw", square->transform());
  auto* raw = rawObject->AddComponent<engine::ui::RawImage>();
  raw->SetRaycastTarget(false);
  rawObject->SetActive(false);
  window->_rawImage = engine::Ref(raw);

  auto loading = build::Stretched("Loading", square->transform());
  build::Label(loading.get(), "…", 120, kMuted)->SetRaycastTarget(false);
  window->m_loadingAnimation = engine::Ref(loading.get());

  auto tap = build::Stretched("ImageButton", square->transform());
  // A fully transparent fill gives the button an area to hit without hiding the picture. It lies
  // over the views, whose images take no raycasts.
  auto* tapImage = build::Fill(tap.get(), {1, 1, 1, 0});
  auto* tapButton = tap->AddComponent<engine::ui::Button>();
  tapButton->SetTargetGraphic(tapImage);
  window->m_imageButton = engine::Ref(tapButton);

  // The tap-to-replay hint: a play mark in the preview's corner.
  auto hint = engine::ui::CreateUIObject("TapToReplay", square->transform());
  // A 130 square centred 95 in from the lower right corner, which leaves 30 to both edges. Neither
  // its fill nor its text takes raycasts, so a tap on the hint still lands on the image button
  // beneath.
  build::Rect(hint.get(), {1, 0}, {1, 0}, {130, 130}, {-95, 95});
  build::Fill(hint.get(), {0, 0, 0, 0.35f})->SetRaycastTarget(false);
  auto hintText = build::Stretched("Text", hint->transform());
  auto* hintLabel = build::Label(hintText.get(), "▶", 64, kWhite);
  hintLabel->SetRaycastTarget(false);
  hint->SetActive(false);
  window->m_tapToReplayButton = engine::Ref(hint.get());
  window->m_tapToReplayButtonText = engine::Ref(hintLabel);
}

// The bottom panel: the replay button, the suggestions and more-pictures.
void BuildBottom(colouring::GameOverWindow* window, GameObject* bottom, const Layout& layout) {
  auto* replay = WideButton("ReplayButton", bottom->transform(), {0.5f, 1}, {520, 140}, {0, -kReplayFromTop},
                            LocalizeKeys::finish_replay_button, kWhite, kAccent);
  window->m_replayButton = engine::Ref(replay);
  // Both fields refer to the same button, so hiding or disabling it through one also affects the
  // other.
  window->m_replayAnimationButton = engine::Ref(replay);

  auto next = engine::ui::CreateUIObject("NextView", bottom->transform());
  build::Rect(next.get(), {0, 1}, {1, 1}, {0, kNextHeight}, {0, -kNextTop - kNextHeight / 2});
  window->m_nextView = engine::Ref(next.get());
  auto title = engine::ui::CreateUIObject("TitleNextPictures", next->transform());
  build::Rect(title.get(), {0, 1}, {1, 1}, {-80, 90}, {0, -45});
  window->m_titleNextPictures = engine::Ref(Localized(title.get(), LocalizeKeys::finish_choose_next_puzzle, 48, kInk));
  auto none = engine::ui::CreateUIObject("HaveNoImages", next->transform());
  // Fills the block below the 90 high title, in the same area as the cells, and starts hidden like
  // them.
  build::Rect(none.get(), {0, 0}, {1, 1}, {-80, -90}, {0, -45});
  Localized(none.get(), LocalizeKeys::finish_coming_soon, 52, kMuted);
  none->SetActive(false);
  window->m_haveNoImagesBlock = engine::Ref(none.get());

  // This count only centres the row; the loop below runs for three cells on both layouts. On the
  // phone the row is 2 * 380 + 40 = 800 wide, giving centres at -210 and 210, and the third cell
  // falls at 630. On the tablet they are -380, 0 and 380.
  const int cells = layout.tablet ? 3 : 2;
  const float gap = 40;
  const float row = cells * layout.cellSize + (cells - 1) * gap;
  // The cells name no opening source of their own: the window sets it for
  // the left and right cells as they open, and the third keeps the last one.
  engine::Handle<menu::ModelUI>* slots[] = {&window->_modelUI1, &window->_modelUI2, &window->_modelUI3};
  for (int i = 0; i < 3; ++i) {
    // Until the picture cell's look is registered, a bare cell stands in.
    auto cell = engine::Templates::Has(kModelCellTemplate) ? engine::Instantiate(kModelCellTemplate, next->transform())
                                                           : engine::ui::CreateUIObject("Cell", next->transform());
    auto* model = cell ? cell->GetComponent<menu::ModelUI>() : nullptr;
    // A registered cell may come without the component, so it is added here. If no cell could be
    // made at all, the slot is left unset and the loop goes on.
    if (cell && !model) model = cell->AddComponent<menu::ModelUI>();
    if (!model) continue;
    cell->SetName("Suggestion" + std::to_string(i + 1));
    const float x = -row / 2 + layout.cellSize / 2 + float(i) * (layout.cellSize + gap);
    build::Rect(cell.get(), {0.5f, 0}, {0.5f, 0}, {layout.cellSize, layout.cellSize}, {x, layout.cellSize / 2 + 10});
    model->openedFrom.clear();
    *slots[i] = engine::Ref(model);
    // Hidden until the window has a picture for it; nothing in this template turns a cell on.
    cell->SetActive(false);
  }

  auto more = engine::ui::CreateUIObject("MoreButtonArea", bottom->transform());
  build::Rect(more.get(), {0, 0}, {1, 0}, {0, kMoreHeight}, {0, kMoreCentre});
  window->m_bottomMoreButton = engine::Ref(static_cast<engine::ui::RectTransform*>(more->transform()));
  window->m_morePicturesButton = engine::Ref(WideButton("MorePicturesButton", more->transform(), {0.5f, 0.5f},
                                                        {760, 150}, {0, 0}, LocalizeKeys::finish_more_puzzles_button,
                                                        kAccent, kWhite));

  // Made last so that it covers the replay button, the suggestions and the more-pictures button
  // together.
  auto cover = build::Stretched("BottomTransitionBackground", bottom->transform());
  window->m_bottomTransitionBackground = engine::Ref(build::Fill(cover.get(), kCover));
  cover->SetActive(false);
}

// Builds the pieces from back to front and stores each in the window's fields as it goes. The
// background and Content, the root's two children, start inactive, so a new window shows nothing
// by itself.
std::shared_ptr<GameObject> BuildGameOverWindow(const Layout& layout) {
  auto root = build::Stretched(colouring::GameOverWindow::ClassName, nullptr);
  root->AddComponent<engine::ui::CanvasGroup>();
  auto* window = root->AddComponent<colouring::GameOverWindow>();
  root->AddComponent<colouring::PictureShare>();
  window->m_canvasResolution = layout.resolution;

  auto background = build::Stretched("Background", root->transform());
  window->m_generalBackground = engine::Ref(build::Fill(background.get(), kPage));
  background->SetActive(false);

  auto content = build::Stretched("Content", root->transform());
  window->m_content = engine::Ref(static_cast<engine::ui::RectTransform*>(content->transform()));
  content->SetActive(false);

  // The cover over the game that the slide-in fades out.
  auto cover = build::Stretched("TransitionBackground", content->transform());
  window->m_transitionBackground = engine::Ref(build::Fill(cover.get(), kCover));
  cover->SetActive(false);

  auto top = engine::ui::CreateUIObject("Top", content->transform());
  build::Rect(top.get(), {0, 1}, {1, 1}, {0, layout.topHeight}, {0, -layout.topHeight / 2});
  window->m_top = engine::Ref(static_cast<engine::ui::RectTransform*>(top->transform()));
  window->m_backButton = engine::Ref(RoundButton("BackButton", top->transform(), {0, 0.5f}, {120, 0}, "‹"));
  window->m_shareButton = engine::Ref(RoundButton("ShareButton", top->transform(), {1, 0.5f}, {-120, 0}, "↗"));
  auto title = engine::ui::CreateUIObject("Title", top->transform());
  // Inset by 210 on each side: the round buttons reach 195 in from the edges, which leaves 15
  // between them and the title.
  build::Rect(title.get(), {0, 0}, {1, 1}, {-420, 0});
  window->_title = engine::Ref(build::Label(title.get(), "", 76, kInk));

  auto centre = engine::ui::CreateUIObject("ImageCenter", content->transform());
  build::Rect(centre.get(), {0, 0}, {1, 1});
  window->m_imageCenter = engine::Ref(static_cast<engine::ui::RectTransform*>(centre->transform()));

  auto frame = engine::ui::CreateUIObject("ImageContainer", content->transform());
  // The frame follows the window's height while the bottom panel keeps its 900, so taller screens
  // widen the gap: at 2436 the frame starts at about 1145.
  build::Rect(frame.get(), layout.frameMin, layout.frameMax);
  window->m_imageContainer = engine::Ref(static_cast<engine::ui::RectTransform*>(frame->transform()));
  BuildPreview(window, frame.get());

  auto bottom = engine::ui::CreateUIObject("Bottom", content->transform());
  auto* bottomRect = build::Rect(bottom.get(), {0, 0}, {1, 0}, {0, layout.bottomHeight}, {0, 0});
  // With the pivot on the lower edge, position 0 stands the panel on the foot of Content, and a
  // change of height moves just its top edge.
  bottomRect->SetPivot({0.5f, 0});
  window->m_bottom = engine::Ref(bottomRect);
  BuildBottom(window, bottom.get(), layout);

  auto maxSize = engine::ui::CreateUIObject("BottomMaxSize", content->transform());
  // An invisible rectangle with the panel's starting height. Both read layout.bottomHeight, so
  // they agree however the layout is changed.
  build::Rect(maxSize.get(), {0, 0}, {1, 0}, {0, layout.bottomHeight});
  maxSize->SetActive(false);
  window->m_bottomMaxSizeController = engine::Ref(static_cast<engine::ui::RectTransform*>(maxSize->transform()));
  return root;
}

}  // namespace

void RegisterCompletionTemplates() {
  using colouring::GameOverWindow;
  // The builders run when a window is instantiated, not here, so the picture cell's template may
  // be registered later as long as it precedes the first window. The tablet's name is the phone's
  // plus "_tablet", and code that asks for it must form it the same way.
  engine::Templates::Register(WindowTemplate(GameOverWindow::ClassName), [] { return BuildGameOverWindow(kPhone); });
  engine::Templates::Register(WindowTemplate(GameOverWindow::ClassName) + "_tablet",
                              [] { return BuildGameOverWindow(kTablet); });
}

}  // namespace app
