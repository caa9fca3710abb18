// The loading window (on the windows canvas' reference resolution,
// 1125×2436) and the alert toast at the top edge of the screen with its
// three clips.

#include <cmath>

#include "app/templates/app_templates.h"
#include "app/templates/ui_build.h"
#include "engine/render/animation.h"
#include "engine/templates.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "shell/alert_toast.h"
#include "shell/alert_toast_animator.h"
#include "shell/languaged_text.h"
#include "shell/loading_window.h"

namespace app {
namespace {

using build::Localized;
using build::WindowTemplate;
using engine::Color;
using shell::LocalizeKeys;

using namespace build::palette;
const Color kTrack{0.9f, 0.9f, 0.92f, 1};
const Color kToast{0.13f, 0.13f, 0.15f, 0.92f};

// The position is that of the button's centre, measured from the middle of the parent's bottom
// edge. At y = 140 a button 170 tall covers 55 to 225.
engine::ui::Button* TextButton(const std::string& name, engine::Transform* parent, engine::Vector2 position,
                               Color fill, Color ink, LocalizeKeys key) {
  auto object = engine::ui::CreateUIObject(name, parent);
  build::Rect(object.get(), {0.5f, 0}, {0.5f, 0}, {720, 170}, position);
  auto* button = object->AddComponent<engine::ui::Button>();
  button->SetTargetGraphic(build::Fill(object.get(), fill));
  auto label = build::Stretched("Text", object->transform());
  Localized(label.get(), key, 56, ink);
  return button;
}

// The panel holds two states as siblings, Loading and Retry, each stretched over it, and the
// window gets a reference to both so that it can switch between them. The back button is a child
// of the panel itself, so it stays whichever state is shown.
std::shared_ptr<engine::GameObject> BuildLoadingWindow() {
  auto root = build::Stretched(WindowTemplate(shell::LoadingProgressWindow::ClassName), nullptr);
  build::Fill(root.get(), kDim);
  auto* window = root->AddComponent<shell::LoadingProgressWindow>();
  // It stays up while the menu goes and the colouring scene comes.
  window->m_saveBetweenScenes = true;

  auto panel = engine::ui::CreateUIObject("Panel", root->transform());
  build::Rect(panel.get(), {0.5f, 0.5f}, {0.5f, 0.5f}, {960, 820});
  build::Fill(panel.get(), kWhite);

  // The loading state: the title and the bar.
  auto loading = build::Stretched("Loading", panel->transform());
  auto title = engine::ui::CreateUIObject("Title", loading->transform());
  build::Rect(title.get(), {0, 1}, {1, 1}, {-120, 140}, {0, -150});
  Localized(title.get(), LocalizeKeys::downloading, 68, kInk);
  auto track = engine::ui::CreateUIObject("Track", loading->transform());
  build::Rect(track.get(), {0.5f, 1}, {0.5f, 1}, {760, 48}, {0, -330});
  build::Fill(track.get(), kTrack);
  auto fill = build::Stretched("Fill", track->transform());
  auto* bar = build::Fill(fill.get(), kAccent);
  // The bar's rect always covers the whole track, and the fill amount decides how much of it is
  // drawn. Progress is therefore a number from 0 to 1 and needs no resizing; it starts at 0, an
  // empty track.
  bar->SetType(engine::ui::Image::Type::Filled);
  bar->SetFillMethod(engine::ui::Image::FillMethod::Horizontal);
  bar->SetFillOrigin(0);
  bar->SetFillAmount(0);
  window->m_progressImage = engine::Ref(bar);
  window->loadingObject = engine::Ref(loading.get());

  // The retry state: the reason and the retry button.
  auto retry = build::Stretched("Retry", panel->transform());
  auto reason = engine::ui::CreateUIObject("Reason", retry->transform());
  build::Rect(reason.get(), {0, 1}, {1, 1}, {-120, 260}, {0, -200});
  Localized(reason.get(), LocalizeKeys::tech_difficulties, 54, kInk);
  // The component is fetched after Localized has set the label up, because that call is what gives
  // the object its LanguagedText.
  window->retryText = engine::Ref(reason->GetComponent<shell::LanguagedText>());
  // The Retry object covers the whole panel, so this button and the back button share the same
  // coordinates: retry covers 245 to 415 and back 55 to 225, leaving 20 units between them.
  window->m_retryButton = engine::Ref(TextButton("RetryButton", retry->transform(), {0, 330}, kAccent, kWhite,
                                                 LocalizeKeys::retry));
  // The window opens in the loading state.
  retry->SetActive(false);
  window->retryObject = engine::Ref(retry.get());

  window->m_backButton = engine::Ref(TextButton("BackButton", panel->transform(), {0, 140}, kSoft, kInk,
                                                LocalizeKeys::cancel2));
  return root;
}

// The toast: a dark strip under the top edge that slides in, cross-fades
// to the next message and slides out.
std::shared_ptr<engine::GameObject> BuildToast() {
  auto root = engine::ui::CreateUIObject(kAlertToastTemplate);
  auto* canvas = root->AddComponent<engine::ui::Canvas>();
  // The toast has a canvas of its own with its own sorting order, so its place among the other
  // canvases doesn't depend on which was created first.
  canvas->SetSortingOrder(kToastSortOrder);
  root->AddComponent<engine::ui::CanvasScaler>();
  auto* alert = root->AddComponent<shell::TilvaneAlert>();

  // Both heights are for the centre of a strip 170 tall. At rest it covers 65 to 235 below the top
  // edge; when away, its lower edge is 65 above the screen, so no part of it shows.
  constexpr float kRest = -150;   // the strip's place under the top edge
  constexpr float kAway = 150;    // above the screen
  auto toast = engine::ui::CreateUIObject("Toast", root->transform());
  auto* rect = build::Rect(toast.get(), {0, 1}, {1, 1}, {-80, 170}, {0, kRest});
  build::Fill(toast.get(), kToast);
  auto* group = toast->AddComponent<engine::ui::CanvasGroup>();
  // The strip lets taps through to whatever lies beneath it.
  group->SetBlocksRaycasts(false);
  auto label = build::Stretched("Text", toast->transform());
  Localized(label.get(), LocalizeKeys::share_tag_copied, 44, kWhite);
  alert->text = engine::Ref(label->GetComponent<shell::LanguagedText>());
  alert->toast = engine::Ref(toast.get());

  auto* clips = toast->AddComponent<shell::AlertAnimator>();
  alert->animator = engine::Ref(clips);
  // The clips hold references that are checked on each call, so one that runs after the strip is
  // gone does nothing. Capturing the shared pointer instead would let the toast keep itself alive,
  // since the clips are stored in its own component.
  const auto place = [r = engine::Ref(rect), g = engine::Ref(group)](float y, float alpha) {
    if (auto* target = r.get()) target->SetAnchoredPosition({0, y});
    if (auto* fade = g.get()) fade->SetAlpha(alpha);
  };
  // Makes a clip's step function for t from 0 to 1, with the position eased and the alpha linear.
  // Halfway through the show clip the ease gives 0.875, so y = 150 - 300 * 0.875 = -112.5 while
  // alpha is 0.5.
  const auto slide = [place](float from, float to, float a0, float a1) {
    return [place, from, to, a0, a1](float t) {
      const float e = engine::EaseValue(engine::Ease::OutCubic, t);
      place(from + (to - from) * e, a0 + (a1 - a0) * t);
    };
  };
  clips->AddClip({shell::TilvaneAlert::kShowClip, 0.3f, slide(kAway, kRest, 0, 1), {}});
  // The alpha falls from 1 to 0 at the middle of the clip and rises back to 1. The text is swapped
  // at 0.5, the moment when nothing is visible, so the change of words isn't seen.
  clips->AddClip({shell::TilvaneAlert::kChangeClip,
                  0.5f,
                  [place](float t) { place(kRest, std::abs(1 - 2 * t)); },
                  {{0.5f, [a = engine::Ref(alert)] {
                      if (auto* target = a.get()) target->UpdateText();
                    }}}});
  // The strip is switched off only at the end of the clip, after it has slid out. Event times are
  // shares of the clip like t, not seconds: 1.0 here is the end of a clip lasting 0.3.
  clips->AddClip({shell::TilvaneAlert::kHideClip,
                  0.3f,
                  slide(kRest, kAway, 1, 0),
                  {{1.0f, [t = engine::Ref(toast.get())] {
                      if (auto* object = t.get()) object->SetActive(false);
                    }}}});
  toast->SetActive(false);
  return root;
}

}  // namespace

// The loading window's key is put together from its class name by the same expression that names
// its root, so the two can't drift apart.
void RegisterLoadingTemplates() {
  engine::Templates::Register(WindowTemplate(shell::LoadingProgressWindow::ClassName), BuildLoadingWindow);
  engine::Templates::Register(kAlertToastTemplate, BuildToast);
}

}  // namespace app
