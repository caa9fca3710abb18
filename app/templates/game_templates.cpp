// The colouring scene's controller templates, phone and tablet: the game
// camera with its zoom, the interface cameras, the photo and replay cameras,
// and the game screen: the top panel with the back control, the picture
// area that takes the touches, the bottom panel with the palette, the
// anchors and marked boxes the controller and the camera lay the picture
// out by, the congratulation line, the replay's stop control and the ending
// canvas.

#include "app/templates/app_templates.h"
#include "app/templates/ui_build.h"
#include "colouring/game_manager.h"
#include "colouring/input_manager.h"
#include "colouring/picture_photographer.h"
#include "colouring/replay_cam.h"
#include "colouring/ui_symbols_panel.h"
#include "colouring/zoom_camera.h"
#include "debug/cheat_component.h"
#include "debug/long_tap_receiver.h"
#include "debug/send_jira_image.h"
#include "engine/physics/layer_mask.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/templates.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout_element.h"
#include "shell/languaged_text.h"

namespace app {
namespace {

struct Layout {
  const char* name;
  float width, height;  // reference resolution
  float topHeight;      // the top panel
  float bottomHeight;   // the palette panel
  const char* palette;  // the palette's template
};

constexpr Layout kPhone{kGamePhoneTemplate, 1080, 1920, 180, 460, kSymbolsPanelPhoneTemplate};
constexpr Layout kTablet{kGameTabletTemplate, 1536, 2048, 170, 420, kSymbolsPanelTabletTemplate};

// Orthographic size of the cameras: half the height of the world they show
// at start, which the zoom camera then fits to the picture.
constexpr float kCameraSize = 20.0f;
constexpr float kCameraDepth = -10.0f;

const engine::Color kBackground{1, 1, 1, 1};
const engine::Color kPanel{0.98f, 0.98f, 0.99f, 1};
const engine::Color kPanelLine{0.88f, 0.89f, 0.92f, 1};
const engine::Color kAccent{0.18f, 0.53f, 0.93f, 1};
const engine::Color kDark{0.22f, 0.22f, 0.28f, 1};

// What the picture's cameras draw: everything but the interface.
int PictureLayers() { return static_cast<int>(~engine::LayerMask::Of(engine::kUILayer).value); }
int InterfaceLayers() { return static_cast<int>(engine::LayerMask::Of(engine::kUILayer).value); }

engine::Camera* AddCamera(const std::string& name, engine::Transform* parent, float depth, int mask) {
  auto object = engine::GameObject::Create(name, parent);
  object->transform()->SetLocalPosition({0, 0, kCameraDepth});
  auto* camera = object->AddComponent<engine::Camera>();
  camera->SetOrthographicSize(kCameraSize);
  camera->SetDepth(depth);
  camera->SetCullingMask(mask);
  camera->SetBackgroundColor(kBackground);
  return camera;
}

// A marker object at a corner of `box` (anchor (0, 1): top-left, (1, 0): bottom-right).
engine::Transform* Marker(const std::string& name, engine::GameObject* box, engine::Vector2 anchor) {
  auto object = engine::ui::CreateUIObject(name, box->transform());
  build::Rect(object.get(), anchor, anchor);
  return object->transform();
}

// Two corner markers of a box.
void MarkBox(colouring::TransfromBounds& bounds, engine::GameObject* box) {
  bounds.m_leftTop = engine::Ref(Marker(box->name() + "TopLeft", box, {0, 1}));
  bounds.m_rightBottom = engine::Ref(Marker(box->name() + "BottomRight", box, {1, 0}));
}

// The game screen is drawn by the interface cameras only.
void OnInterfaceLayer(engine::GameObject* object) {
  object->SetLayer(engine::kUILayer);
  for (const auto& child : object->children()) OnInterfaceLayer(child.get());
}

std::shared_ptr<engine::GameObject> Box(const std::string& name, engine::Transform* parent, float top, float bottom,
                                        float side = 0) {
  auto box = engine::ui::CreateUIObject(name, parent);
  auto* rt = build::Rect(box.get(), {0, 0}, {1, 1});
  rt->SetOffsetMin({side, bottom});
  rt->SetOffsetMax({-side, -top});
  return box;
}

engine::ui::Button* TextButton(const std::string& name, engine::Transform* parent, const std::string& text,
                               engine::Vector2 anchor, engine::Vector2 size, engine::Vector2 position) {
  auto object = engine::ui::CreateUIObject(name, parent);
  build::Rect(object.get(), anchor, anchor, size, position);
  build::Fill(object.get(), kAccent);
  auto* button = object->AddComponent<engine::ui::Button>();
  auto label = build::Stretched("Label", object->transform());
  build::Label(label.get(), text, 52, {1, 1, 1, 1})->SetRaycastTarget(false);
  return button;
}

std::shared_ptr<engine::GameObject> BuildGame(const Layout& layout) {
  auto root = engine::GameObject::Create("GameManager");
  auto* game = root->AddComponent<colouring::GameManager>();
  auto self = engine::Ref(game);

  // Cameras: the picture, the interface over it, the completion window's
  // interface, the photo camera and the replay camera.
  engine::Camera* gameCamera = AddCamera("GameCamera", root->transform(), 0, PictureLayers());
  auto* zoom = gameCamera->gameObject()->AddComponent<colouring::ZoomCamera>();
  engine::Camera* uiCamera = AddCamera("UICamera", root->transform(), 1, InterfaceLayers());
  uiCamera->SetClearFlags(engine::CameraClearFlags::Depth);
  engine::Camera* gameOverUiCamera = AddCamera("GameOverUICamera", root->transform(), 2, InterfaceLayers());
  gameOverUiCamera->SetClearFlags(engine::CameraClearFlags::Depth);
  gameOverUiCamera->SetEnabled(false);
  zoom->m_uiCamera = engine::Ref(uiCamera);
  zoom->m_gameOverUICamera = engine::Ref(gameOverUiCamera);

  engine::Camera* photoCamera = AddCamera("PhotoCamera", root->transform(), -1, PictureLayers());
  photoCamera->SetEnabled(false);
  auto* photographer = photoCamera->gameObject()->AddComponent<colouring::PicturePhotographer>();
  photographer->m_photoCamera = engine::Ref(photoCamera);
  photographer->m_mainCamera = engine::Ref(gameCamera);

  engine::Camera* replayCamera = AddCamera("ReplayCamera", root->transform(), -1, PictureLayers());
  auto watermark = engine::GameObject::Create("Watermark", replayCamera->transform());
  auto* replay = replayCamera->gameObject()->AddComponent<colouring::ReplayCam>();
  replay->watermarkPlacer = engine::Ref(watermark.get());

  // The game screen.
  auto canvasObject = engine::ui::CreateUIObject("GameCanvas", root->transform());
  auto* canvas = canvasObject->AddComponent<engine::ui::Canvas>();
  canvas->SetRenderMode(engine::ui::RenderMode::ScreenSpaceCamera);
  canvas->SetWorldCamera(uiCamera);
  canvas->SetPlaneDistance(5);
  auto* scaler = canvasObject->AddComponent<engine::ui::CanvasScaler>();
  scaler->referenceResolution = {layout.width, layout.height};
  canvasObject->AddComponent<engine::ui::GraphicRaycaster>();

  auto all = build::Stretched("AllContent", canvasObject->transform());
  auto global = engine::ui::CreateUIObject("GlobalCenter", all->transform());
  build::Rect(global.get(), {0.5f, 0.5f}, {0.5f, 0.5f});

  // The picture area between the panels: it takes the touches, and its
  // centre is where the picture's centre goes.
  auto area = Box("PictureArea", all->transform(), layout.topHeight, layout.bottomHeight);
  build::Fill(area.get(), {1, 1, 1, 0});
  auto* input = area->AddComponent<colouring::InputManager>();
  input->m_zoomCamera = engine::Ref(zoom);
  input->m_gameManager = self;
  auto center = engine::ui::CreateUIObject("Center", area->transform());
  build::Rect(center.get(), {0.5f, 0.5f}, {0.5f, 0.5f});

  // The camera's marked boxes: the view box inside the picture area, the
  // move box a little larger, the whole screen, and the ending's frame.
  auto view = Box("ViewBox", all->transform(), layout.topHeight + 40, layout.bottomHeight + 40, 40);
  auto move = Box("MoveBox", all->transform(), layout.topHeight, layout.bottomHeight);
  auto max = Box("MaxBox", all->transform(), 0, 0);
  auto ending = Box("GameOverBox", all->transform(), layout.topHeight + 160, layout.bottomHeight + 40, 60);
  MarkBox(zoom->m_boundsView, view.get());
  MarkBox(zoom->m_moveBoundsBox, move.get());
  MarkBox(zoom->m_maxBoundsBox, max.get());
  MarkBox(zoom->m_gameOverBoundsBox, ending.get());

  // Top panel: the back control.
  auto top = engine::ui::CreateUIObject("TopPanel", all->transform());
  build::Rect(top.get(), {0, 1}, {1, 1}, {0, layout.topHeight}, {0, -layout.topHeight / 2});
  build::Fill(top.get(), kPanel);
  auto topLine = engine::ui::CreateUIObject("Line", top->transform());
  build::Rect(topLine.get(), {0, 0}, {1, 0}, {0, 3}, {0, 1.5f});
  build::Fill(topLine.get(), kPanelLine);
  auto* back = TextButton("BackButton", top->transform(), "<", {0, 0.5f}, {120, 120}, {100, 0});
  back->onClick.Add([self] {
    if (auto* g = self.get()) g->UIBackToMenu();
  });
  // Share: the completion window in share mode, at any progress.
  auto* share = TextButton("ShareButton", top->transform(), "Share", {1, 0.5f}, {200, 120}, {-130, 0});
  share->gameObject()->GetComponentInChildren<engine::ui::Text>()->gameObject()->AddComponent<shell::LanguagedText>()->key =
      shell::LocalizeKeys::share;
  share->onClick.Add([self] {
    if (auto* g = self.get()) g->StartTask(g->UIShare());
  });
  // Debug tools: a long press on the top panel flips the console's button;
  // the cheat fills the picture, shown only where the cheat is on.
  top->AddComponent<debug::LongTapReceiver>()->type = debug::LongTapReceiver::TypeObject::ShareWindow;
  auto* cheat = TextButton("CheatButton", top->transform(), "Fill", {1, 0.5f}, {200, 120}, {-350, 0});
  cheat->onClick.Add([self] {
    if (auto* g = self.get()) g->CheatClicked();
  });
  top->AddComponent<debug::CheatComponent>()->m_components.push_back(engine::Ref<engine::Component>(cheat));
  // The tester's content bug report: it shows itself only in a test build
  // with the tracker settings.
  if (auto report = engine::Instantiate(kSendJiraImageTemplate, top->transform())) {
    if (auto* sender = report->GetComponent<debug::SendJiraImage>()) sender->m_photographer = engine::Ref(photographer);
    report->SetActive(true);
  }

  // Bottom panel: the palette.
  auto bottom = engine::ui::CreateUIObject("BottomPanel", all->transform());
  build::Rect(bottom.get(), {0, 0}, {1, 0}, {0, layout.bottomHeight}, {0, layout.bottomHeight / 2});
  build::Fill(bottom.get(), kPanel);
  auto* bottomLayout = bottom->AddComponent<engine::ui::LayoutElement>();
  auto bottomLine = engine::ui::CreateUIObject("Line", bottom->transform());
  build::Rect(bottomLine.get(), {0, 1}, {1, 1}, {0, 3}, {0, -1.5f});
  build::Fill(bottomLine.get(), kPanelLine);
  colouring::UISymbolsPanel* panel = nullptr;
  if (engine::Templates::Has(layout.palette)) {
    if (auto palette = engine::Instantiate(layout.palette, bottom->transform()))
      panel = palette->GetComponent<colouring::UISymbolsPanel>();
  }
  if (!panel) {
    auto palette = build::Stretched("SymbolsPanel", bottom->transform());
    panel = palette->AddComponent<colouring::UISymbolsPanel>();
  }

  // The ending's congratulation line and the replay's stop control.
  auto congratz = engine::ui::CreateUIObject("CongratzText", all->transform());
  build::Rect(congratz.get(), {0.5f, 1}, {0.5f, 1}, {layout.width - 80, 160}, {0, -layout.topHeight - 120});
  auto* congratzText = build::Label(congratz.get(), "", 72, kDark);
  congratz->SetActive(false);
  // The ending canvas holds the replay's stop control.
  auto gameOver = build::Stretched("GameOverCanvas", canvasObject->transform());
  auto* stop = TextButton("StopPaintAnimation", gameOver->transform(), "", {0.5f, 0}, {520, 110}, {0, 150});
  stop->gameObject()->GetComponentInChildren<engine::ui::Text>()->gameObject()->AddComponent<shell::LanguagedText>()->key =
      shell::LocalizeKeys::replay_animation_text;
  stop->onClick.Add([self] {
    if (auto* g = self.get()) g->StopPaintAnimation(true);
  });
  gameOver->SetActive(false);
  auto confettiObject = engine::GameObject::Create("Confetti", root->transform());
  auto* confetti = confettiObject->AddComponent<engine::ParticleSystem>();
  // The ending starts the confetti; until then it stays still. One burst
  // from a line over the top of the view, falling and spinning.
  confetti->main.playOnAwake = false;
  confetti->main.loop = false;
  confetti->main.duration = 1.5f;
  confetti->main.startLifetime = {2.5f, 3.5f};
  confetti->main.startSpeed = {2.0f, 6.0f};
  confetti->main.startSize = {0.5f, 0.9f};
  confetti->main.aspect = 0.55f;
  confetti->main.startRotation = {0.0f, 360.0f};
  confetti->main.gravityModifier = 0.35f;
  confetti->main.maxParticles = 400;
  confetti->emission.rateOverTime = 120;
  confetti->emission.bursts = {{0, 120}};
  confetti->shape.shapeType = engine::ParticleSystem::ShapeType::Box;
  confetti->shape.boxSize = {30, 0.1f, 0};
  confetti->transform()->SetLocalRotation(engine::Quaternion::Euler(0, 0, 180));
  confetti->motion.rotationSpeed = {-360.0f, 360.0f};
  confetti->motion.drag = 0.4f;
  confetti->motion.fadeOut = 0.2f;

  OnInterfaceLayer(canvasObject.get());

  game->m_zoomCamera = engine::Ref(zoom);
  game->m_symbolsPanel = engine::Ref(panel);
  game->m_picturePhotographer = engine::Ref(photographer);
  game->m_center = engine::Ref(static_cast<engine::ui::RectTransform*>(center->transform()));
  game->m_globalCenter = engine::Ref(static_cast<engine::ui::RectTransform*>(global->transform()));
  game->m_allContent = engine::Ref(static_cast<engine::ui::RectTransform*>(all->transform()));
  game->m_bottomUI = engine::Ref(bottomLayout);
  game->m_topUI = engine::Ref(static_cast<engine::ui::RectTransform*>(top->transform()));
  game->m_congratzText = engine::Ref(congratzText);
  game->m_stopPaintAnimationButton = engine::Ref(stop);
  game->m_gameOverCanvas = engine::Ref(gameOver.get());
  game->confetti = engine::Ref(confetti);
  game->m_replayCamera = engine::Ref(replay);
  game->m_endingGameCameraLayers = engine::LayerMask(static_cast<std::uint32_t>(PictureLayers()));
  return root;
}

}  // namespace

void RegisterGameTemplates() {
  engine::Templates::Register(kGamePhoneTemplate, [] { return BuildGame(kPhone); });
  engine::Templates::Register(kGameTabletTemplate, [] { return BuildGame(kTablet); });
}

}  // namespace app
