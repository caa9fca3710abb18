// The consent layer: the manager's canvas, the terms and ads screens
// ("gdpr_ios_common") and the three consent dialogs that slide up from the
// bottom. Laid out on the consent templates' reference resolution, 1125×2436.

#include "app/templates/app_templates.h"
#include "app/templates/ui_build.h"
#include "engine/templates.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/toggle.h"
#include "platform/gdpr_manager.h"
#include "platform/gdpr_window_info.h"
#include "platform/gdpr_accept_screen.h"
#include "platform/gdpr_terms_screen.h"
#include "platform/gdpr_ads_main_screen.h"
#include "platform/gdpr_terms_options_screen.h"
#include "platform/gdpr_ads_intermediate_screen.h"
#include "platform/gdpr_ads_preferences_screen.h"
#include "platform/open_hyperlinks.h"

namespace app {
namespace {

using engine::Color;
using engine::Vector2;

const Color kInk{0.13f, 0.13f, 0.15f, 1};
const Color kAccent{0, 0.682f, 0.937f, 1};  // #00aeef, the links' colour
const Color kWhite{1, 1, 1, 1};

// The text starts out empty and is set later through the returned pointer. Wrapping is switched on
// because the messages are longer than one line and would otherwise run past the rect's sides.
engine::ui::Text* WrappedLabel(engine::GameObject* object, int size, Color color, engine::TextAnchor anchor) {
  auto* label = build::Label(object, "", size, color);
  label->SetAlignment(anchor);
  label->SetHorizontalOverflow(engine::HorizontalWrapMode::Wrap);
  return label;
}

// A text under `parent` between two heights of its top (from the top down).
engine::ui::Text* TopLabel(const std::string& name, engine::Transform* parent, float top, float height, int size,
                           Color color, engine::TextAnchor anchor = engine::TextAnchor::UpperCenter) {
  // The rect hangs from the parent's top edge and is 60 units narrower on either side. Its
  // position is that of its centre, hence the added half height: top 200 with height 240 gives y =
  // -320, so the text covers 200 to 440 units below the top.
  auto object = engine::ui::CreateUIObject(name, parent);
  build::Rect(object.get(), {0, 1}, {1, 1}, {-120, height}, {0, -top - height / 2});
  return WrappedLabel(object.get(), size, color, anchor);
}

// A message label with tappable links.
platform::OpenHyperlinks* LinkLabel(const std::string& name, engine::Transform* parent, float top, float height) {
  auto* label = TopLabel(name, parent, top, height, 44, kInk, engine::TextAnchor::UpperLeft);
  label->SetLineSpacing(1.15f);
  auto* links = label->gameObject()->AddComponent<platform::OpenHyperlinks>();
  // The link component works on the label beside it on the same object, so both are reached from
  // the one returned pointer: callers store the links component as the message, not the text.
  links->label = engine::Ref(label);
  links->IsOpenHyperLink = false;  // the screens act on their links' ids
  return links;
}

// A filled button with its label; anchored at the bottom of `parent`.
engine::ui::Button* BottomButton(const std::string& name, engine::Transform* parent, float bottom, Color fill,
                                 Color ink, engine::Handle<engine::ui::Text>& label) {
  // `bottom` is the distance from the parent's bottom edge to the button's lower edge, and 75 is
  // half the button's height: 180 puts the centre at 255 and the button between 180 and 330. The
  // caller passes one of its screen's own handles as `label`, so a single call fills in both the
  // button and its text.
  auto object = engine::ui::CreateUIObject(name, parent);
  build::Rect(object.get(), {0.5f, 0}, {0.5f, 0}, {885, 150}, {0, bottom + 75});
  auto* image = build::Fill(object.get(), fill);
  auto* button = object->AddComponent<engine::ui::Button>();
  button->SetTargetGraphic(image);
  auto text = build::Stretched("Text", object->transform());
  label = engine::Ref(build::Label(text.get(), "", 52, ink));
  return button;
}

std::shared_ptr<engine::GameObject> BuildGdprManager() {
  auto root = engine::ui::CreateUIObject(kGdprManagerTemplate);
  root->AddComponent<engine::ui::Canvas>();
  auto* scaler = root->AddComponent<engine::ui::CanvasScaler>();
  scaler->referenceResolution = {1125, 2436};
  root->AddComponent<engine::ui::GraphicRaycaster>();
  auto* manager = root->AddComponent<platform::GdprManager>();
  // The block panel covers the whole canvas with a fill of zero alpha, so it is not seen even when
  // active. It starts switched off and is reached through m_blockPanel.
  auto block = build::Stretched("BlockPanel", root->transform());
  build::Fill(block.get(), {0, 0, 0, 0});
  block->SetActive(false);
  manager->m_blockPanel = engine::Ref(block.get());
  return root;
}

// A full consent screen: white, title, message, one accept button.
template <class Screen>
std::shared_ptr<engine::GameObject> FullScreen(const std::string& name, engine::Transform* parent) {
  // Screen can be any component type with _title, _message, m_acceptButton and m_acceptText; the
  // template works through these names alone. The title takes 200 to 440 units from the top and
  // the message 500 to 1800, while the button is measured from the bottom, so a shorter canvas
  // narrows the gap between message and button.
  auto object = build::Stretched(name, parent);
  build::Fill(object.get(), kWhite);
  auto* screen = object->template AddComponent<Screen>();
  screen->_title =
      engine::Ref(TopLabel("Title", object->transform(), 200, 240, 72, kInk, engine::TextAnchor::MiddleCenter));
  screen->_message = engine::Ref(LinkLabel("Message", object->transform(), 500, 1300));
  screen->m_acceptButton =
      engine::Ref(BottomButton("AcceptButton", object->transform(), 180, kAccent, kWhite, screen->m_acceptText));
  // Screens are built switched off, so creating the template shows neither of them.
  object->SetActive(false);
  return object;
}

std::shared_ptr<engine::GameObject> BuildGdprScreens() {
  auto root = engine::ui::CreateUIObject("gdpr_ios_common");
  build::Rect(root.get(), {0, 0}, {1, 1});
  root->AddComponent<platform::GDPRWindowInfo>();
  // The returned pointers are dropped here, so the screens rely on their parent, the root, to keep
  // them alive.
  FullScreen<platform::GdprTermsScreen>("TermsScreen", root->transform());
  FullScreen<platform::GdprAdsMainScreen>("AdsScreen", root->transform());
  return root;
}

// A consent dialog: the darkened background and a panel whose white box
// sits at its bottom; `boxHeight` tall.
template <class Window>
Window* Dialog(std::shared_ptr<engine::GameObject>& root, const char* name, float boxHeight,
               engine::Transform*& box) {
  // The new object is handed to the caller's `root` because the returned window and `box` are
  // plain pointers into it. The caller has to hold `root` for as long as it uses them.
  root = build::Stretched(name, nullptr);
  auto* window = root->template AddComponent<Window>();
  // The background begins at zero alpha; any darkening comes later, through m_background.
  window->m_background = engine::Ref(build::Fill(root.get(), {0, 0, 0, 0}));
  auto panel = build::Stretched("Panel", root->transform());
  // The panel is kept apart from the background so that it can move without it. The cast is
  // unchecked and needs the panel's transform to be a RectTransform, as it is for an object made
  // by build::Stretched.
  window->m_panel = engine::Ref(static_cast<engine::ui::RectTransform*>(panel->transform()));
  auto boxObject = engine::ui::CreateUIObject("Box", panel->transform());
  // The box is as wide as the panel and stands on its bottom edge: a height of 560 puts the centre
  // at 280, so it reaches from 0 to 560.
  build::Rect(boxObject.get(), {0, 0}, {1, 0}, {0, boxHeight}, {0, boxHeight / 2});
  build::Fill(boxObject.get(), kWhite);
  box = boxObject->transform();
  window->_title = engine::Ref(TopLabel("Title", box, 70, 100, 60, kInk));
  window->_message = engine::Ref(LinkLabel("Message", box, 200, 160));
  return window;
}

std::shared_ptr<engine::GameObject> BuildTermsOptions() {
  std::shared_ptr<engine::GameObject> root;
  engine::Transform* box = nullptr;
  auto* window = Dialog<platform::GdprTermsOptionsScreen>(root, "dialog_window_options", 560, box);
  window->m_closeButton = engine::Ref(BottomButton("CloseButton", box, 90, kAccent, kWhite, window->m_closeText));
  return root;
}

std::shared_ptr<engine::GameObject> BuildAdsIntermediate() {
  std::shared_ptr<engine::GameObject> root;
  engine::Transform* box = nullptr;
  auto* window = Dialog<platform::GdprAdsIntermediateScreen>(root, "dialog_window_ads_inter", 900, box);
  const Color light{0.93f, 0.95f, 0.97f, 1};
  // The three buttons are stacked from the bottom at 90, 260 and 430. The step of 170 is the
  // button height of 150 plus a gap of 20, so another button would go at 600 and need a taller
  // box.
  window->m_preferencesButton =
      engine::Ref(BottomButton("PreferencesButton", box, 430, kAccent, kWhite, window->m_preferencesText));
  window->m_moreButton = engine::Ref(BottomButton("MoreButton", box, 260, light, kInk, window->m_moreText));
  window->m_backButton = engine::Ref(BottomButton("BackButton", box, 90, light, kInk, window->m_backText));
  return root;
}

std::shared_ptr<engine::GameObject> BuildAdsPreferences() {
  std::shared_ptr<engine::GameObject> root;
  engine::Transform* box = nullptr;
  auto* window = Dialog<platform::GdprAdsPreferencesScreen>(root, "dialog_window_ads_pref", 1000, box);
  window->m_notesText = engine::Ref(TopLabel("Notes", box, 250, 80, 36, {0.4f, 0.4f, 0.45f, 1}));
  // The toggle row: its label on the left, the switch on the right.
  auto row = engine::ui::CreateUIObject("ToggleRow", box);
  // The row's centre lies 420 below the box's top and it is 120 tall, so it covers 360 to 480 and
  // begins where the message's rect ends.
  build::Rect(row.get(), {0, 1}, {1, 1}, {-120, 120}, {0, -420});
  window->m_toggleText =
      engine::Ref(WrappedLabel(build::Stretched("Label", row->transform()).get(), 48, kInk, engine::TextAnchor::MiddleLeft));
  auto knob = engine::ui::CreateUIObject("Switch", row->transform());
  // Half the switch's width, 75, is taken off the right anchor, which sets its right edge flush
  // with the row's.
  build::Rect(knob.get(), {1, 0.5f}, {1, 0.5f}, {150, 80}, {-75, 0});
  build::Fill(knob.get(), {0.8f, 0.82f, 0.85f, 1});
  auto check = build::Stretched("On", knob->transform());
  auto* checkImage = build::Fill(check.get(), kAccent);
  auto thumb = engine::ui::CreateUIObject("Thumb", check->transform());
  // The thumb is 64 units in a switch 80 high, and its centre is 40 from the right edge, which
  // leaves 8 units free above, below and to the right.
  build::Rect(thumb.get(), {1, 0.5f}, {1, 0.5f}, {64, 64}, {-40, 0});
  build::Fill(thumb.get(), kWhite);
  auto* toggle = knob->AddComponent<engine::ui::Toggle>();
  // The toggle's graphic is the accent-coloured fill, while the grey one belongs to the switch
  // itself and stays underneath as the look of the off state.
  toggle->SetGraphic(checkImage);
  window->m_toggle = engine::Ref(toggle);
  window->m_saveButton = engine::Ref(BottomButton("SaveButton", box, 260, kAccent, kWhite, window->m_saveText));
  window->m_backButton =
      engine::Ref(BottomButton("BackButton", box, 90, {0.93f, 0.95f, 0.97f, 1}, kInk, window->m_backText));
  return root;
}

}  // namespace

// Only the builder functions are stored here; nothing is created until a template is asked for by
// name. Each key is also the name its builder gives the root object, so the two should be changed
// together.
void RegisterGdprTemplates() {
  engine::Templates::Register(kGdprManagerTemplate, BuildGdprManager);
  engine::Templates::Register("gdpr_ios_common", BuildGdprScreens);
  engine::Templates::Register("dialog_window_options", BuildTermsOptions);
  engine::Templates::Register("dialog_window_ads_inter", BuildAdsIntermediate);
  engine::Templates::Register("dialog_window_ads_pref", BuildAdsPreferences);
}

}  // namespace app
