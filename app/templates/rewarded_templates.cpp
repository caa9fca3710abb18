// The rewarded-video windows (the hint offer, the triple offer, the collect
// window and the plain offer) on the windows canvas' reference resolution,
// 1125×2436, and the desktop's simulated ad banner.

#include "app/templates/app_templates.h"
#include "app/templates/ui_build.h"
#include "core/ui_widgets/widgets.h"
#include "engine/templates.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "platform/collect_bonus_windows.h"
#include "platform/mock_ads_provider.h"
#include "platform/premium_model_window.h"
#include "shell/languaged_text.h"
#include "shell/windows_manager.h"

namespace app {
namespace {

using engine::Color;
using shell::LocalizeKeys;

using namespace build::palette;

using build::Localized;
using build::WindowTemplate;

// A label across `parent`, centred `fromTop` pixels below its top edge.
engine::ui::Text* Line(const std::string& name, engine::Transform* parent, float fromTop, float height, int size,
                       Color color, LocalizeKeys key) {
  auto object = engine::ui::CreateUIObject(name, parent);
  // The width is relative to the parent: -120 on a 960 panel leaves 840, a margin of 60 on each
  // side. The offset is negative because y grows upward from the top edge; a title at 120 with
  // height 140 covers 50 to 190 below it.
  build::Rect(object.get(), {0, 1}, {1, 1}, {-120, height}, {0, -fromTop});
  return Localized(object.get(), key, size, color);
}

// A filled button centred `fromBottom` pixels above the bottom of `parent`.
engine::ui::Button* PanelButton(const std::string& name, engine::Transform* parent, float fromBottom, Color fill,
                                Color ink, LocalizeKeys key, engine::GameObject** content = nullptr) {
  auto object = engine::ui::CreateUIObject(name, parent);
  // The offset is to the button's centre, so 160 covers 75 to 245 above the bottom edge and 370
  // covers 285 to 455. Windows that stack two buttons use these values and get a gap of 40.
  build::Rect(object.get(), {0.5f, 0}, {0.5f, 0}, {720, 170}, {0, fromBottom});
  auto* image = build::Fill(object.get(), fill);
  auto* button = object->AddComponent<engine::ui::Button>();
  button->SetTargetGraphic(image);
  auto text = build::Stretched("Text", object->transform());
  Localized(text.get(), key, 56, ink);
  // Hands out the label's object, apart from the button's background, for a caller that needs to
  // hide the text alone.
  if (content) *content = text.get();
  return button;
}

// The dimmed full-screen root and its white panel.
std::shared_ptr<engine::GameObject> WindowRoot(const std::string& name, float panelHeight, engine::Transform*& panel) {
  auto root = build::Stretched(name, nullptr);
  build::Fill(root.get(), kDim);
  auto box = engine::ui::CreateUIObject("Panel", root->transform());
  // On the 1125 wide reference canvas a 960 panel leaves 82.5 of the dimmed root on each side.
  build::Rect(box.get(), {0.5f, 0.5f}, {0.5f, 0.5f}, {960, panelHeight});
  build::Fill(box.get(), kWhite);
  // The panel is returned through the reference, since the returned root is what owns the tree.
  // The pointer is good for as long as that root lives.
  panel = box->transform();
  return root;
}

// The reward badge: a soft disc-like square with a large count.
engine::ui::Text* Badge(engine::Transform* panel, float fromTop, const std::string& text) {
  auto badge = engine::ui::CreateUIObject("Badge", panel);
  // Centred `fromTop` below the top edge, so 450 puts the 360 square between 270 and 630. The
  // count's label is returned for a window that rewrites it later.
  build::Rect(badge.get(), {0.5f, 1}, {0.5f, 1}, {360, 360}, {0, -fromTop});
  build::Fill(badge.get(), kSoft);
  auto count = build::Stretched("Count", badge->transform());
  return build::Label(count.get(), text, 150, kAccent);
}

// The watch button with its waiting state: the label gives way to a
// turning ring while the window waits for a video.
template <class Window>
void WatchButton(Window* window, engine::Transform* panel, float fromBottom, LocalizeKeys key) {
  // Filled in by PanelButton; the waiting component needs the label's object to swap it for the
  // ring.
  engine::GameObject* content = nullptr;
  auto* button = PanelButton("WatchButton", panel, fromBottom, kAccent, kWhite, key, &content);
  auto* waiting = button->gameObject()->AddComponent<core::ButtonWithWaiting>();
  waiting->m_button = engine::Ref(button);
  waiting->m_simpleGO = engine::Ref(content);
  // A child of the button and not of the label, so hiding the label leaves the ring visible on the
  // same background.
  auto spinner = engine::ui::CreateUIObject("Waiting", button->transform());
  build::Rect(spinner.get(), {0.5f, 0.5f}, {0.5f, 0.5f}, {110, 110});
  auto* ring = build::Fill(spinner.get(), kWhite);
  ring->SetType(engine::ui::Image::Type::Filled);
  ring->SetFillMethod(engine::ui::Image::FillMethod::Radial360);
  // Three quarters of a full turn are drawn; the open quarter makes the rotation visible.
  ring->SetFillAmount(0.75f);
  // The starting state is label shown and ring hidden, so exactly one of the two is visible.
  spinner->SetActive(false);
  waiting->m_animationGO = engine::Ref(spinner.get());
  waiting->m_animationImage = engine::Ref(ring);
  // Any window type passed here must have `m_buttonWithWaiting` and a `WatchVideo` method; the
  // template checks this when it is compiled.
  window->m_buttonWithWaiting = engine::Ref(waiting);
  // The click goes through a handle, so it does nothing when the window can no longer be reached.
  button->onClick.Add([w = engine::Ref(window)] {
    if (auto* target = w.get()) target->WatchVideo();
  });
}

template <class Window>
void CollectButton(Window* window, engine::Transform* panel, float fromBottom, Color fill, Color ink,
                   LocalizeKeys key) {
  auto* button = PanelButton("CollectButton", panel, fromBottom, fill, ink, key);
  button->onClick.Add([w = engine::Ref(window)] {
    if (auto* target = w.get()) target->UICollect();
  });
}

std::shared_ptr<engine::GameObject> BuildPremiumModelWindow() {
  engine::Transform* panel = nullptr;
  // The root is named with the same WindowTemplate call that registers the builder, so the
  // object's name and its template key agree.
  auto root = WindowRoot(WindowTemplate(platform::PremiumModelWindow::ClassName), 1000, panel);
  auto* window = root->AddComponent<platform::PremiumModelWindow>();
  window->rewarded_placement = "premium";
  Line("Title", panel, 120, 140, 68, kInk, LocalizeKeys::get_for_free);
  Badge(panel, 450, "▶");
  WatchButton(window, panel, 160, LocalizeKeys::tripple_popup_watch_video);
  return root;
}

std::shared_ptr<engine::GameObject> BuildBonusWindow() {
  engine::Transform* panel = nullptr;
  auto root = WindowRoot(WindowTemplate(platform::PremiumModelWindowBonus::ClassName), 1240, panel);
  auto* window = root->AddComponent<platform::PremiumModelWindowBonus>();
  window->rewarded_placement = "hint";
  // Of the four windows, this is the one that sets the flag; the others keep the default of their
  // class.
  window->m_isEnableTriple = true;
  Line("Title", panel, 120, 140, 68, kInk, LocalizeKeys::need_boosters);
  Badge(panel, 470, "+1");
  WatchButton(window, panel, 370, LocalizeKeys::popup_premium_get_magnifier_button);
  CollectButton(window, panel, 160, kSoft, kInk, LocalizeKeys::claim);
  return root;
}

std::shared_ptr<engine::GameObject> BuildTripleWindow() {
  engine::Transform* panel = nullptr;
  // The extra height makes room for the description. From the top, the title ends at 190, the
  // description covers 200 to 380, the badge 420 to 780, and the watch button starts at 945, so
  // nothing overlaps. A change to one offset has to be checked against its neighbours.
  auto root = WindowRoot(WindowTemplate(platform::PremiumModelWindowBonusX3::ClassName), 1400, panel);
  auto* window = root->AddComponent<platform::PremiumModelWindowBonusX3>();
  window->rewarded_placement = "hint_x3";
  // Its own kind, so the window cache never hands it out for the hint offer.
  window->m_type = shell::BaseWindow::WindowType::PremiumModelBonusX3;
  Line("Title", panel, 120, 140, 72, kInk, LocalizeKeys::tripple_popup_header);
  Line("Description", panel, 290, 180, 48, kInk, LocalizeKeys::tripple_popup_description);
  Badge(panel, 600, "x3");
  WatchButton(window, panel, 370, LocalizeKeys::tripple_popup_watch_video);
  CollectButton(window, panel, 160, kSoft, kInk, LocalizeKeys::collect);
  return root;
}

std::shared_ptr<engine::GameObject> BuildCollectWindow() {
  engine::Transform* panel = nullptr;
  auto root = WindowRoot(WindowTemplate(platform::CollectBonusWindows::ClassName), 1000, panel);
  auto* window = root->AddComponent<platform::CollectBonusWindows>();
  Line("Title", panel, 120, 140, 68, kInk, LocalizeKeys::collect_popup_header);
  // The other windows drop the label that Badge returns. This one keeps it, so "x1" is a starting
  // text the window can replace with the real multiplier.
  window->m_xText = engine::Ref(Badge(panel, 450, "x1"));
  // With no watch button in this window, collecting is the main action and takes the accent fill
  // instead of the soft one.
  CollectButton(window, panel, 160, kAccent, kWhite, LocalizeKeys::collect);
  return root;
}

// The simulated banner: an overlay canvas in screen pixels (the module
// sets the strip's height) over the app's own screens.
std::shared_ptr<engine::GameObject> BuildMockBanner() {
  auto root = engine::ui::CreateUIObject(platform::kMockBannerTemplate);
  auto* canvas = root->AddComponent<engine::ui::Canvas>();
  canvas->SetSortingOrder(kBannerSortOrder);
  auto strip = engine::ui::CreateUIObject("Banner", root->transform());
  // The height of 50 is a starting value, and the strip spans the full width whatever the screen.
  build::Rect(strip.get(), {0, 0}, {1, 0}, {0, 50}, {0, 0});
  // With the pivot on the bottom edge, a new height extends the strip upward and leaves its lower
  // side on the screen's edge. The cast is needed because `transform()` gives the base type, which
  // has no pivot.
  static_cast<engine::ui::RectTransform*>(strip->transform())->SetPivot({0.5f, 0});
  build::Fill(strip.get(), {0.82f, 0.84f, 0.86f, 1});
  auto label = build::Stretched("Label", strip->transform());
  build::Label(label.get(), "Ad banner (simulated)", 20, {0.35f, 0.37f, 0.4f, 1});
  return root;
}

}  // namespace

// Each window is registered under a key made from its class name, so the code that opens a window
// must form the key in the same way. The banner has a fixed name of its own instead.
void RegisterRewardedTemplates() {
  engine::Templates::Register(WindowTemplate(platform::PremiumModelWindow::ClassName), BuildPremiumModelWindow);
  engine::Templates::Register(WindowTemplate(platform::PremiumModelWindowBonus::ClassName), BuildBonusWindow);
  engine::Templates::Register(WindowTemplate(platform::PremiumModelWindowBonusX3::ClassName), BuildTripleWindow);
  engine::Templates::Register(WindowTemplate(platform::CollectBonusWindows::ClassName), BuildCollectWindow);
  engine::Templates::Register(platform::kMockBannerTemplate, BuildMockBanner);
}

}  // namespace app
