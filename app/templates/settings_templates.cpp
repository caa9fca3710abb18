// The settings ("more") window and the about window: phone pages on the
// windows canvas' reference resolution, 1125×2436, and tablet cards over a
// dimmed screen on 1536×2048. The settings rows scroll; development builds
// add the developer section, where the window also puts its developer rows.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/templates/app_templates.h"
#include "app/templates/ui_build.h"
#include "core/game_config.h"
#include "debug/debug_controller.h"
#include "debug/long_tap_receiver.h"
#include "engine/templates.h"
#include "engine/ui/button.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "engine/ui/vertical_layout_group.h"
#include "shell/about_window.h"
#include "shell/languaged_text.h"
#include "shell/pointer_relay.h"
#include "shell/settings_button.h"
#include "shell/settings_window.h"
#include "shell/switch_toggle.h"
#include "shell/windows_manager.h"

namespace app {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Transform;
using shell::LocalizeKeys;

const Color kPage{0.97f, 0.96f, 0.99f, 1};
const Color kLine{0.89f, 0.88f, 0.93f, 1};
const Color kHeader{0.42f, 0.36f, 0.78f, 1};
const Color kInk{0.13f, 0.13f, 0.15f, 1};
const Color kMuted{0.45f, 0.44f, 0.52f, 1};
const Color kWhite{1, 1, 1, 1};
const Color kDim{0, 0, 0, 0.6f};

// Header, ScrollList and the offsets in BuildAboutWindow are all measured from this height, so a
// change moves the content along with the header.
constexpr float kHeaderHeight = 240;
constexpr float kRowHeight = 160;
constexpr float kSectionHeight = 130;
constexpr float kSideMargin = 70;
constexpr int kRowText = 54;

// These names serve three times: as registration keys, as the names of the built objects, and as
// the template names handed to the settings window. The constants keep all three in step.
constexpr const char* kSettingsRowTemplate = "SettingsButton";
constexpr const char* kSettingsSeparatorTemplate = "SettingsSeparator";

// Makes the key a window template is registered under: the resource folder, the class name, then
// the suffix. The phone layout has an empty suffix and the tablet layout uses "_tablet".
std::string WindowTemplate(const char* className, const char* suffix = "") {
  return std::string(shell::WindowsManager::RESOURCE_FOLDER) + className + suffix;
}

// The layouts of one device.
struct Device {
  bool tablet = false;
  // Copied into the window's m_canvasResolution, so sizes given in a layout are units of this
  // resolution and not screen pixels.
  std::pair<int, int> resolution{1125, 2436};
  engine::Vector2 card{0, 0};  // the tablet's card; none on a phone
};
const Device kPhone{};
// The centred card leaves (1536 - 1180) / 2 = 178 units free on the left and right, and (2048 -
// 1780) / 2 = 134 above and below.
const Device kTablet{true, {1536, 2048}, {1180, 1780}};

engine::ui::Text* LeftLabel(GameObject* object, const std::string& text, int size, Color color) {
  auto* label = build::Label(object, text, size, color);
  label->SetAlignment(engine::TextAnchor::MiddleLeft);
  return label;
}

// Adds the component that carries the key; the label itself is made with an empty text wherever a
// key is used.
void Localize(GameObject* object, LocalizeKeys key) { object->AddComponent<shell::LanguagedText>()->key = key; }

// A child of a vertical list with a fixed height.
std::shared_ptr<GameObject> ListItem(const std::string& name, Transform* list, float height) {
  auto item = engine::ui::CreateUIObject(name, list);
  // The height is a layout preference and not a rect size, because VerticalList controls the
  // heights of its children.
  item->AddComponent<engine::ui::LayoutElement>()->SetPreferredHeight(height);
  return item;
}

// The label of a row, from the left margin to `rightRoom` short of the right edge.
engine::ui::Text* RowLabel(GameObject* row, const std::string& text, float rightRoom) {
  auto label = engine::ui::CreateUIObject("Label", row->transform());
  // The label stretches with the row, so its margins are expressed as a smaller width and a
  // shifted centre. On a row 1125 wide with rightRoom 120, the width is 1125 - 190 = 935 and the
  // centre moves by -60 + 35 = -25, which puts the label from 70 to 1005, exactly 120 short of the
  // right edge.
  build::Rect(label.get(), {0, 0}, {1, 1}, {-(kSideMargin + rightRoom), 0}, {-rightRoom / 2 + kSideMargin / 2, 0});
  return LeftLabel(label.get(), text, kRowText, kInk);
}

std::shared_ptr<GameObject> SectionTitle(Transform* list, LocalizeKeys key, const std::string& text = {}) {
  auto title = ListItem("Section", list, kSectionHeight);
  auto label = engine::ui::CreateUIObject("Label", title->transform());
  // The label takes the lower 60 percent of the title, 78 of 130 units, so the 52 above it
  // separate the section from the rows before it. The width loses a side margin at both ends.
  build::Rect(label.get(), {0, 0}, {1, 0.6f}, {-2 * kSideMargin, 0}, {0, 0});
  LeftLabel(label.get(), text, 42, kMuted);
  // A fixed text wins over the key. Callers that pass a text give {} as the key, which is then
  // ignored.
  if (text.empty()) Localize(label.get(), key);
  return title;
}

// A white row that is one button.
engine::ui::Button* ButtonRow(const std::string& name, Transform* list, LocalizeKeys key, const std::string& text = {},
                              GameObject** rowOut = nullptr) {
  // The local shared pointer ends with this function, so the returned button and the row given
  // through rowOut rely on the parent list to keep the object alive.
  auto row = ListItem(name, list, kRowHeight);
  auto* image = build::Fill(row.get(), kWhite);
  auto* button = row->AddComponent<engine::ui::Button>();
  button->SetTargetGraphic(image);
  auto* label = RowLabel(row.get(), text, 120);
  if (text.empty()) Localize(label->gameObject(), key);
  auto chevron = engine::ui::CreateUIObject("Chevron", row->transform());
  // The chevron's centre lies 90 units from the right edge, inside the 120 that the label leaves
  // free.
  build::Rect(chevron.get(), {1, 0.5f}, {1, 0.5f}, {80, 80}, {-kSideMargin - 20, 0});
  build::Label(chevron.get(), "›", 72, kMuted);
  // Callers that add components or children to the row ask for it here; the others leave rowOut
  // null.
  if (rowOut) *rowOut = row.get();
  return button;
}

// A white row with a label and a switch: the track carries the toggle, the
// knob the SwitchToggle.
engine::Handle<shell::SwitchToggle> SwitchRow(const std::string& name, Transform* list, LocalizeKeys key) {
  auto row = ListItem(name, list, kRowHeight);
  build::Fill(row.get(), kWhite);
  Localize(RowLabel(row.get(), "", 240)->gameObject(), key);
  auto track = engine::ui::CreateUIObject("Switch", row->transform());
  // The track covers the strip from 70 to 240 units off the right edge: its centre is at 155 and
  // half its width is 85. The label above is given 240 as its right room, so the two meet without
  // overlapping; a wider track needs a larger value there.
  build::Rect(track.get(), {1, 0.5f}, {1, 0.5f}, {170, 90}, {-kSideMargin - 85, 0});
  auto* trackImage = build::Fill(track.get(), {0.8f, 0.8f, 0.82f, 1});
  auto* toggle = track->AddComponent<engine::ui::Toggle>();
  toggle->SetTargetGraphic(trackImage);
  // The toggle has no check mark to fade. The on and off looks are the knob positions and track
  // colours set on the SwitchToggle below.
  toggle->toggleTransition = engine::ui::Toggle::ToggleTransition::None;
  auto knob = engine::ui::CreateUIObject("Knob", track->transform());
  // At 40 units off centre the 74-unit knob reaches 77 of the track's 85 on that side. The
  // remaining gap of 8 equals the gap above and below it, (90 - 74) / 2. The knob starts at the
  // off position, like m_offPosition.
  build::Rect(knob.get(), {0.5f, 0.5f}, {0.5f, 0.5f}, {74, 74}, {-40, 0});
  build::Fill(knob.get(), kWhite);
  auto* switchToggle = knob->AddComponent<shell::SwitchToggle>();
  switchToggle->m_offPosition = {-40, 0};
  switchToggle->m_onPosition = {40, 0};
  switchToggle->m_track = engine::Ref(trackImage);
  // The same grey as the track's first fill, so the row already looks switched off as built; keep
  // both values equal.
  switchToggle->m_offColor = {0.8f, 0.8f, 0.82f, 1};
  switchToggle->m_onColor = kHeader;
  return engine::Ref(switchToggle);
}

// The window's root, named after its class so scripts can find it: a phone
// page over the whole canvas, or a tablet card over a dimmed screen. `page`
// is where the content goes.
std::shared_ptr<GameObject> WindowRoot(const std::string& name, const Device& device, Transform*& page) {
  // The root is built without a parent. The caller gets ownership, while `page` is a plain pointer
  // into this tree and is valid just as long as the root lives.
  auto root = build::Stretched(name, nullptr);
  if (!device.tablet) {
    build::Fill(root.get(), kPage);
    // On a phone the page is the root itself, so the header and the list become its direct
    // children; on a tablet they sit one level deeper, under the card.
    page = root->transform();
    return root;
  }
  build::Fill(root.get(), kDim);
  auto card = engine::ui::CreateUIObject("Card", root->transform());
  build::Rect(card.get(), {0.5f, 0.5f}, {0.5f, 0.5f}, device.card);
  build::Fill(card.get(), kPage);
  page = card->transform();
  return root;
}

// The coloured header with its title; the title's key, or a text.
GameObject* Header(Transform* page, LocalizeKeys key) {
  auto header = engine::ui::CreateUIObject("Header", page);
  // Anchored across the top edge. The centre is half a height down, at -120, so the header's top
  // lies flush with the page's top.
  build::Rect(header.get(), {0, 1}, {1, 1}, {0, kHeaderHeight}, {0, -kHeaderHeight / 2});
  build::Fill(header.get(), kHeader);
  auto title = build::Stretched("Title", header->transform());
  build::Label(title.get(), "", 68, kWhite);
  Localize(title.get(), key);
  return header.get();
}

// A button in the header: at the left or right edge, with a text or a key.
engine::ui::Button* HeaderButton(GameObject* header, const std::string& name, bool right, const std::string& text,
                                 std::optional<LocalizeKeys> key = std::nullopt) {
  auto object = engine::ui::CreateUIObject(name, header->transform());
  const float x = right ? -150 : 150;
  // The button hugs its edge: with the centre 150 units in and a width of 240, it spans 30 to 270
  // units from that side. Anchors and offset switch together with `right`.
  build::Rect(object.get(), {right ? 1.0f : 0.0f, 0.5f}, {right ? 1.0f : 0.0f, 0.5f}, {240, 160}, {x, 0});
  // The fill has zero alpha: it gives the button a graphic of its full size without hiding the
  // header's colour.
  auto* image = build::Fill(object.get(), {1, 1, 1, 0});
  auto* button = object->AddComponent<engine::ui::Button>();
  button->SetTargetGraphic(image);
  auto label = build::Stretched("Text", object->transform());
  // Without a key the text is a single symbol such as × or ‹ and gets the larger size; a
  // translated word needs the smaller one to fit 240 units.
  build::Label(label.get(), text, key ? 54 : 96, kWhite);
  if (key) Localize(label.get(), *key);
  return button;
}

// A list of rows across `parent`, from `fromTop` below its top edge down,
// as tall as its rows and the padding below them.
engine::ui::RectTransform* VerticalList(const std::string& name, Transform* parent, float fromTop, int bottomPadding) {
  auto object = engine::ui::CreateUIObject(name, parent);
  // The height starts at zero because the ContentSizeFitter below sets it from the rows.
  auto* rect = build::Rect(object.get(), {0, 1}, {1, 1}, {0, 0}, {0, -fromTop});
  // With the pivot on the top edge, the list grows downward as rows are added and its top stays at
  // `fromTop`. A centred pivot would push half of the growth upward.
  rect->SetPivot({0.5f, 1});
  auto* list = object->AddComponent<engine::ui::VerticalLayoutGroup>();
  // The gap lets the page colour show through as a thin line between the white rows.
  list->SetSpacing(3);
  list->SetPadding({0, 0, 0, bottomPadding});
  list->SetChildControlWidth(true);
  // The group has to control the heights for the rows' LayoutElement values to apply; forced
  // expansion stays off for heights so that spare room does not stretch them.
  list->SetChildControlHeight(true);
  list->SetChildForceExpandWidth(true);
  list->SetChildForceExpandHeight(false);
  // Sets the height to the sum of rows, gaps and padding. Six button rows without padding give 6 ×
  // 160 + 5 × 3 = 975.
  object->AddComponent<engine::ui::ContentSizeFitter>()->SetVerticalFit(
      engine::ui::ContentSizeFitter::FitMode::PreferredSize);
  return rect;
}

// The scrolling list under the header; returns its content.
Transform* ScrollList(Transform* page) {
  auto view = engine::ui::CreateUIObject("Scroll", page);
  // The view fills the page below the header: 240 units shorter than the page and moved down by
  // half of that, so its bottom edge stays on the page's bottom. A phone gets 2436 - 240 = 2196
  // units, the tablet card 1540.
  auto* viewRect = build::Rect(view.get(), {0, 0}, {1, 1}, {0, -kHeaderHeight}, {0, -kHeaderHeight / 2});
  build::Fill(view.get(), kPage);
  // Clips the rows to the view. The view comes after the header among the page's children, so rows
  // scrolled up would otherwise be drawn over it.
  view->AddComponent<engine::ui::RectMask2D>();
  auto* contentRect = VerticalList("Content", view->transform(), 0, 80);
  auto* scroll = view->AddComponent<engine::ui::ScrollRect>();
  scroll->SetViewport(viewRect);
  scroll->SetContent(contentRect);
  scroll->horizontal = false;
  // Clamped stops the content at its ends instead of letting it be pulled past them.
  scroll->movementType = engine::ui::ScrollRect::MovementType::Clamped;
  return contentRect;
}

// Base is deduced from the handler, apart from Window, so a handler declared in SettingsWindow
// also binds to a SettingsWindowForPad.
template <class Window, class Base>
void OnClick(engine::ui::Button* button, Window* window, void (Base::*handler)()) {
  // The click holds a handle and not the raw pointer; if the window no longer exists when the
  // click arrives, get() yields null and nothing is called.
  button->onClick.Add([w = engine::Handle<Base>(window), handler] {
    if (auto* target = w.get()) (target->*handler)();
  });
}

// Window is SettingsWindow on a phone and SettingsWindowForPad on a tablet. It must convert to
// shell::SettingsWindow, because the handlers and the support row's handle use that type.
template <class Window>
std::shared_ptr<GameObject> BuildSettingsWindow(const Device& device, const std::string& name) {
  Transform* page = nullptr;
  auto root = WindowRoot(name, device, page);
  auto* window = root->AddComponent<Window>();
  window->m_canvasResolution = device.resolution;
  // Passed by name: the rows are separate templates, registered in RegisterSettingsTemplates, and
  // are not part of this tree.
  window->m_settingsButtonTemplate = kSettingsRowTemplate;
  window->m_separatorTemplate = kSettingsSeparatorTemplate;

  auto* header = Header(page, LocalizeKeys::library_more_tab);
  // A long press on the header flips the debug log view.
  header->AddComponent<debug::LongTapReceiver>()->type = debug::LongTapReceiver::TypeObject::SettingsWindow;
  // No click is attached here or to the about row; the window just receives the buttons through
  // its fields.
  window->m_closeButton = engine::Ref(HeaderButton(header, "CloseButton", true, "×"));
  Transform* list = ScrollList(page);

  // The list lays its children out in creation order, so the order of the calls from here down is
  // the order on the screen.
  SectionTitle(list, LocalizeKeys::more_options);
  window->m_showCompletedToggle = SwitchRow("ShowCompleted", list, LocalizeKeys::more_options_show_puzzles);
  window->m_backupMyWorksToggle = SwitchRow("BackupMyWorks", list, LocalizeKeys::backup_auto);

  SectionTitle(list, LocalizeKeys::more_vibro_title);
  window->m_vibroColorToggle = SwitchRow("VibroColor", list, LocalizeKeys::more_option_vibro_color);
  window->m_vibroErrorToggle = SwitchRow("VibroError", list, LocalizeKeys::more_option_vibro_error);
  window->m_vibroFinishColorToggle = SwitchRow("VibroFinishColor", list, LocalizeKeys::more_option_vibro_finish_color);

  SectionTitle(list, LocalizeKeys::more_help_about);
  OnClick(ButtonRow("HowToPlay", list, LocalizeKeys::more_help_about_how_to_play), window,
          &shell::SettingsWindow::Help_HowToPlay);
  // The support row tells a press from a long hold: no click of its own.
  GameObject* support = nullptr;
  // The returned button is deliberately dropped and the row taken instead, as the pointer relay is
  // attached to the row's object.
  ButtonRow("Support", list, LocalizeKeys::more_help_about_support, {}, &support);
  auto* relay = support->AddComponent<shell::PointerRelay>();
  // One handle to the base class serves both window types; the three callbacks copy it and check
  // it before each call.
  const auto target = engine::Ref(static_cast<shell::SettingsWindow*>(window));
  relay->onDown.Add([target] {
    if (auto* w = target.get()) w->UISupportPointerDown();
  });
  relay->onUp.Add([target] {
    if (auto* w = target.get()) w->UISupportPointerUp();
  });
  // The exit is passed on as well, so the window learns when the pointer leaves the row while
  // still pressed.
  relay->onExit.Add([target] {
    if (auto* w = target.get()) w->UISupportPointerExit();
  });
  OnClick(ButtonRow("ShareApp", list, LocalizeKeys::share), window, &shell::SettingsWindow::Help_ShareApp);
  window->m_aboutButton = engine::Ref(ButtonRow("About", list, LocalizeKeys::about));

  // Development builds: the developer tools, then the developer rows.
  if (!core::IsReleaseBuild()) {
    SectionTitle(list, {}, "Developer");
    OnClick(ButtonRow("ClearCache", list, {}, "Clear cache"), window, &shell::SettingsWindow::ClearCash);
    GameObject* newsRow = nullptr;
    OnClick(ButtonRow("NewsGroup", list, {}, "News test group", &newsRow), window,
            &shell::SettingsWindow::UIChangeAbNewsGroup);
    auto group = engine::ui::CreateUIObject("Group", newsRow->transform());
    // The value sits to the left of the chevron: its box is 520 wide with the centre at -430, so
    // it covers 170 to 690 units from the right edge. Right alignment keeps short and long group
    // names ending at the same place.
    build::Rect(group.get(), {1, 0.5f}, {1, 0.5f}, {520, 100}, {-kSideMargin - 360, 0});
    auto* groupLabel = build::Label(group.get(), "", 44, kMuted);
    groupLabel->SetAlignment(engine::TextAnchor::MiddleRight);
    // Assigned just in this block, so a release build leaves the field as the window declares it.
    window->m_abNewsGroupText = engine::Ref(groupLabel);
    OnClick(ButtonRow("TestBonusImages", list, {}, "Test bonus pictures"), window,
            &shell::SettingsWindow::UIGetTestBonusImages);
    OnClick(ButtonRow("TestCrash", list, {}, "Test crash report"), window, &shell::SettingsWindow::UITestFabricCrash);
    // This goes to the debug controller and not to the window, so nothing is captured; without a
    // controller the tap does nothing.
    ButtonRow("ClearPrefs", list, {}, "Clear preferences")->onClick.Add([] {
      if (auto* controller = debug::DebugController::Instance()) controller->ClearPrefs();
    });
  }
  // The window gets the scrolling content as its container, in release builds too. Children added
  // to it later follow the rows built above.
  window->m_transformContainer = engine::Ref(list);
  return root;
}

// A developer row: made inactive; the window fills and shows it.
std::shared_ptr<GameObject> BuildSettingsRow() {
  // Built without a parent, so ListItem does not fit; the same LayoutElement height makes the row
  // match the others once it is placed in the list.
  auto row = engine::ui::CreateUIObject(kSettingsRowTemplate);
  row->AddComponent<engine::ui::LayoutElement>()->SetPreferredHeight(kRowHeight);
  auto* image = build::Fill(row.get(), kWhite);
  auto* button = row->AddComponent<engine::ui::Button>();
  button->SetTargetGraphic(image);
  auto* settingsButton = row->AddComponent<shell::SettingsButton>();
  settingsButton->m_button = engine::Ref(button);
  // There is no chevron in this row, so the label may run to 60 units from the right edge instead
  // of 120.
  settingsButton->m_text = engine::Ref(RowLabel(row.get(), "", 60));
  row->SetActive(false);
  return row;
}

// Inactive like the developer row, so a fresh copy stays hidden until it is switched on. Its
// height of 3 equals the list's spacing, but its colour is darker than the page showing through
// the gaps.
std::shared_ptr<GameObject> BuildSettingsSeparator() {
  auto line = engine::ui::CreateUIObject(kSettingsSeparatorTemplate);
  line->AddComponent<engine::ui::LayoutElement>()->SetPreferredHeight(3);
  build::Fill(line.get(), kLine);
  line->SetActive(false);
  return line;
}

// Phone and tablet share one window class here; just the resolution and the root's shape depend on
// the device.
std::shared_ptr<GameObject> BuildAboutWindow(const Device& device, const std::string& name) {
  Transform* page = nullptr;
  auto root = WindowRoot(name, device, page);
  auto* window = root->AddComponent<shell::AboutWindow>();
  window->m_canvasResolution = device.resolution;

  auto* header = Header(page, LocalizeKeys::about);
  window->m_closeButton = engine::Ref(HeaderButton(header, "CloseButton", false, "‹"));
  window->m_doneButton = engine::Ref(HeaderButton(header, "DoneButton", true, "", LocalizeKeys::done));

  auto logo = engine::ui::CreateUIObject("AppName", page);
  // The blocks are stacked by hand from the page's top: the name covers 330 to 490 units, the
  // version 500 to 580, and the links start at 640.
  build::Rect(logo.get(), {0, 1}, {1, 1}, {0, 160}, {0, -kHeaderHeight - 170});
  build::Label(logo.get(), "Zelvo", 110, kHeader);
  auto version = engine::ui::CreateUIObject("Version", page);
  build::Rect(version.get(), {0, 1}, {1, 1}, {0, 80}, {0, -kHeaderHeight - 300});
  window->m_versionText = engine::Ref(build::Label(version.get(), "", 46, kMuted));

  // These links do not scroll, so they have to fit the page. Six rows take 975 units and end at
  // 640 + 975 = 1615 of the tablet card's 1780. One more row with its gap ends at 1778; a second
  // would run out of the card.
  Transform* links = VerticalList("Links", page, kHeaderHeight + 400, 0);
  window->m_termsOfServiceButton = engine::Ref(ButtonRow("Terms", links, LocalizeKeys::more_help_about_terms));
  window->m_privacyPolicy = engine::Ref(ButtonRow("PrivacyPolicy", links, LocalizeKeys::more_help_about_privacy));
  window->m_privacySettings = engine::Ref(ButtonRow("PrivacySettings", links, LocalizeKeys::privacy_settings));
  window->m_visitNuvelo = engine::Ref(ButtonRow("VisitNuvelo", links, LocalizeKeys::visit_nuvelo));
  window->m_nuveloOnFacebook = engine::Ref(ButtonRow("NuveloFacebook", links, LocalizeKeys::nuvelo_facebook));
  window->m_moreGamesButton = engine::Ref(ButtonRow("MoreGames", links, LocalizeKeys::more_games));
  return root;
}

}  // namespace

void RegisterSettingsTemplates() {
  using shell::AboutWindow;
  using shell::SettingsWindow;
  engine::Templates::Register(WindowTemplate(SettingsWindow::ClassName), [] {
    return BuildSettingsWindow<SettingsWindow>(kPhone, SettingsWindow::ClassName);
  });
  // The tablet variant builds another class but keeps SettingsWindow's name for its root, so a
  // search by name works on both devices. Just the key carries the suffix.
  engine::Templates::Register(WindowTemplate(SettingsWindow::ClassName, "_tablet"), [] {
    return BuildSettingsWindow<shell::SettingsWindowForPad>(kTablet, SettingsWindow::ClassName);
  });
  engine::Templates::Register(kSettingsRowTemplate, BuildSettingsRow);
  engine::Templates::Register(kSettingsSeparatorTemplate, BuildSettingsSeparator);
  engine::Templates::Register(WindowTemplate(AboutWindow::ClassName),
                              [] { return BuildAboutWindow(kPhone, AboutWindow::ClassName); });
  engine::Templates::Register(WindowTemplate(AboutWindow::ClassName, "_tablet"), [] {
    return BuildAboutWindow(kTablet, AboutWindow::ClassName);
  });
}

}  // namespace app
