// The colour palette: the row rule, pages and their counts, the booster
// page and the dots, selection with snapping, progress and the finished
// button, rebuilding, and the entry animation.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "colouring/layer_symbol_item.h"
#include "colouring/ui_symbol_animation.h"
#include "colouring/ui_symbol_item.h"
#include "colouring/ui_symbol_page.h"
#include "colouring/ui_symbols_panel.h"
#include "colouring/ui_bonus_base.h"
#include "core/device_tools.h"
#include "engine/templates.h"
#include "engine/ui/button.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/horizontal_layout_group.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scroll_snap.h"
#include "engine/ui/table_layout_group.h"
#include "engine/ui/text.h"
#include "shell/main_manager.h"
#include "tests/engine/ui/ui_support.h"

namespace {

// Builds a colour palette out of templates registered in code, drives it frame by frame and checks
// what the user would see and touch. The fixture registers the templates and makes a canvas; a
// test then gets a wired panel, hands it colours through SetSymbols and has to wait for Inited
// before it looks at buttons, pages or dots, because the build takes frames. StartAnimation is a
// separate step that brings the strip to the first colour page. From there the tests select
// colours, report progress, tap and drag, and read the results straight from the fields of the
// panel and its buttons.
colouring::AssetImage::Symbols Handles(const std::vector<colouring::LayerSymbolItem*>& symbols) {
  return {symbols.begin(), symbols.end()};
}

using colouring::LayerSymbolItem;
using colouring::UISymbolItem;
using colouring::UISymbolsPanel;
using engine::Color;
using engine::Vector2;
using engine::ui::Image;
using engine::ui::RectTransform;

constexpr const char* kButton = "PaletteTestButton";
constexpr const char* kPage = "PaletteTestPage";
constexpr const char* kDot = "PaletteTestDot";
constexpr const char* kBoosterDot = "PaletteTestBoosterDot";
// Fewer slots than a page of two rows of five.
constexpr int kSlots = 4;

engine::ui::Image* Part(const std::string& name, engine::Transform* parent) {
  auto object = engine::ui::CreateUIObject(name, parent);
  auto* rt = static_cast<RectTransform*>(object->transform());
  rt->SetAnchors({0, 0}, {1, 1});
  rt->SetSizeDelta({0, 0});
  auto* image = object->AddComponent<Image>();
  image->SetRaycastTarget(false);
  return image;
}

// The least of a palette's looks: what the panel and its buttons reach.
void RegisterTestTemplates() {
  engine::Templates::Register(kButton, [] {
    auto root = engine::ui::CreateUIObject(kButton);
    auto* item = root->AddComponent<UISymbolItem>();
    auto* disc = Part("Disc", root->transform());
    // Part switches raycasts off, so the disc has to get them back here. Without this the button
    // would have no graphic of its own to catch a tap, while the ring, selection and mark lying
    // over it must let taps through.
    disc->SetRaycastTarget(true);
    auto* button = root->AddComponent<engine::ui::Button>();
    button->SetTargetGraphic(disc);
    auto* ring = Part("Progress", root->transform());
    ring->SetType(Image::Type::Filled);
    ring->SetFillAmount(0);
    auto* selection = Part("Selection", root->transform());
    auto number = engine::ui::CreateUIObject("Number", root->transform());
    auto* text = number->AddComponent<engine::ui::Text>();
    auto* finished = Part("Finished", root->transform());
    auto* icon = Part("Icon", finished->transform());
    auto* pop = finished->gameObject()->AddComponent<colouring::UISymbolAnimation>();
    // The mark starts hidden, so a test that finds _finished active knows that progress has
    // switched it on.
    finished->gameObject()->SetActive(false);
    item->_button = engine::Ref(button);
    item->_backgroundImage = engine::Ref(disc);
    item->m_selectionBackground = engine::Ref(ring);
    item->m_selectionMain = engine::Ref(selection);
    // The same image stands in both fields, so a colour or visibility set through one shows
    // through the other too.
    item->m_secondCircle = engine::Ref(selection);
    item->_numberText = engine::Ref(text);
    item->m_finishedMain = engine::Ref(finished);
    item->m_finishedIcon = engine::Ref(icon);
    item->_animation = engine::Ref(pop);
    item->_finished = engine::Ref(finished->gameObject());
    return root;
  });
  engine::Templates::Register(kPage, [] {
    auto root = engine::ui::CreateUIObject(kPage);
    auto* page = root->AddComponent<colouring::UISymbolPage>();
    auto* table = root->AddComponent<engine::ui::TableLayoutGroup>();
    table->SetColumnSpacing(10);
    table->SetRowSpacing(10);
    page->m_tableLayoutGroup = engine::Ref(table);
    page->m_itemTemplate = kButton;
    for (int i = 0; i < kSlots; ++i) {
      auto slot = engine::Instantiate(kButton, root->transform());
      // Slots start switched off, and the page tests count those switched on: with 3 colours, 3 of
      // the slots must be active and the rest must stay off.
      slot->SetActive(false);
      page->m_symbolItems.emplace_back(slot->GetComponent<UISymbolItem>());
    }
    root->SetActive(false);
    return root;
  });
  for (const char* name : {kDot, kBoosterDot})
    engine::Templates::Register(name, [name] {
      // The capture copies the pointer, not the text. That holds because both names are string
      // literals, which outlive the loop and the registration.
      auto root = engine::ui::CreateUIObject(name);
      static_cast<RectTransform*>(root->transform())->SetSizeDelta({20, 20});
      root->AddComponent<colouring::UISymbolsPanelPaginationDot>()->m_image = engine::Ref(root->AddComponent<Image>());
      return root;
    });
}

// A booster that counts its calls.
class CountingBonus : public colouring::UIBonusBase {
 public:
  // The entry joins tag and call, so one log shared by several boosters records their order as
  // well as their number.
  void Init() override { log->push_back(tag + ".Init"); }
  void Prepare() override { log->push_back(tag + ".Prepare"); }
  std::string tag;
  // Not owned. It is null until the test sets it and both calls dereference it, so it must be set
  // before the palette is given its colours.
  std::vector<std::string>* log = nullptr;
};

class PaletteTest : public ui_test::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    RegisterTestTemplates();
    canvas = MakeCanvas();
    Frame();
  }

  // A palette `width` wide along the bottom of the 1080 × 1920 canvas.
  UISymbolsPanel* MakePanel(float width = 1080) {
    // Anchored and pivoted at the bottom centre: a palette wider than the canvas, such as the 4000
    // one, sticks out equally on both sides.
    RectTransform* rt = MakeRect("Palette", canvas->transform(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 0}, {width, 300});
    auto* panel = rt->gameObject()->AddComponent<UISymbolsPanel>();
    // The height of 200 is just a start. The build replaces it with cell size times rows: at a
    // width of 1080 that is 216 for one row and 432 for two.
    RectTransform* strip = MakeRect("Strip", rt, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 200});
    strip->gameObject()->AddComponent<Image>()->SetColor(Color::clear());
    // The pivot is on the left edge, so the content's x gives the scroll position directly: 0
    // shows the booster page, -1080 the first colour page of a 1080 wide palette.
    RectTransform* content = MakeRect("Content", strip, {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {0, 0});
    auto* scroll = strip->gameObject()->AddComponent<engine::ui::ScrollRect>();
    scroll->SetContent(content);
    scroll->vertical = false;
    // With inertia off, the strip does not coast after a drag, and the movement that follows a
    // swipe comes from the snap alone.
    scroll->inertia = false;
    // This child has to exist before the build. It becomes screen 0, so colour page p is screen p
    // + 1, and a palette without colours still has one screen.
    MakeRect("BoosterPage", content);
    auto* snap = strip->gameObject()->AddComponent<engine::ui::HorizontalScrollSnap>();
    RectTransform* points = MakeRect("Points", rt, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 0}, {0, 60});
    points->gameObject()->AddComponent<engine::ui::HorizontalLayoutGroup>();
    auto* fitter = points->gameObject()->AddComponent<engine::ui::ContentSizeFitter>();
    // Off at first so that the page test can tell that the build switches it on.
    fitter->SetEnabled(false);
    // Boosters and the entry animation are left unset here; a test that needs them adds them to
    // the returned panel before it runs a frame.
    panel->m_scrollSnap = engine::Ref(snap);
    panel->m_strip = engine::Ref(strip);
    panel->m_pageTemplate = kPage;
    panel->m_pointTemplate = kDot;
    panel->m_pointBoosterTemplate = kBoosterDot;
    panel->m_pointsContainer = engine::Ref(points);
    panel->m_sizeFitter = engine::Ref(fitter);
    return panel;
  }

  // `n` colours with Index 0 … n-1, shades of blue unless given.
  std::vector<LayerSymbolItem*> MakeSymbols(int n, std::vector<Color> colors = {}) {
    std::vector<LayerSymbolItem*> out;
    for (int i = 0; i < n; ++i) {
      auto object = engine::GameObject::Create("Symbol" + std::to_string(i));
      auto* symbol = object->AddComponent<LayerSymbolItem>();
      symbol->Index = i;
      // The blue grows by 0.02 per colour, which keeps the shades distinct: 0.3 for the first and
      // 0.74 for the 23rd. It would pass 1 from i = 36 on, more colours than these tests ask for.
      symbol->Color = i < static_cast<int>(colors.size()) ? colors[i] : Color(0.1f, 0.2f, 0.3f + 0.02f * i, 1);
      out.push_back(symbol);
    }
    return out;
  }

  // Gives a palette that is built but not started: call StartAnimation before relying on the page
  // shown. It overwrites `symbols`, so after a second call the fixture refers to the new colours.
  // A build that takes more than 10 frames fails the expectation but does not stop the test.
  UISymbolsPanel* Build(int n, float width = 1080, std::vector<Color> colors = {}) {
    UISymbolsPanel* panel = MakePanel(width);
    Frame();
    symbols = MakeSymbols(n, std::move(colors));
    panel->SetSymbols(Handles(symbols));
    EXPECT_TRUE(frames().RunUntil([panel] { return panel->Inited(); }, 10));
    Frame();
    return panel;
  }

  static engine::ui::HorizontalScrollSnap* Snap(UISymbolsPanel* panel) { return panel->m_scrollSnap.get(); }
  // Gives up silently after 300 frames, so callers check the page afterwards to notice a strip
  // that has not arrived.
  void Settle(UISymbolsPanel* panel) {
    for (int i = 0; i < 300 && Snap(panel)->isMoving(); ++i) Frame();
  }
  static UISymbolItem* Item(UISymbolsPanel* panel, std::size_t i) { return panel->SymbolItems().at(i).get(); }
  // Asks for the state in the hierarchy, so the page and the button must be active as well as the
  // ring itself.
  static bool RingShown(UISymbolItem* item) { return item->m_selectionMain->gameObject()->activeInHierarchy(); }
  // The midpoint of two opposite corners does not depend on the pivot. Tests pass the result to
  // Tap as it is, so it has to be in the coordinates that Tap takes.
  static Vector2 Centre(engine::Component* c) {
    engine::Vector3 corners[4];
    static_cast<RectTransform*>(c->transform())->GetWorldCorners(corners);
    return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
  }

  engine::ui::Canvas* canvas = nullptr;
  std::vector<LayerSymbolItem*> symbols;
};

// Besides ordinary shapes this covers widths that carry no information: zero, negative and NaN
// give the minimum, and a minimum of 0 still gives 1. A result of at least 1 matters because the
// cell size is the width divided by it, 1080 / 5 = 216.
TEST(PaletteRowLength, FollowsTheStripsShapeWithinItsBounds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float width, height;
    int minInRow, expected;
  } cases[] = {
      {1080, 1920, 5, 5},   // 9:16
      {1536, 2048, 5, 7},   // 3:4
      {1000, 1000, 5, 9},   // square
      {4000, 1000, 5, 11},  // never more than 11
      {300, 1920, 5, 5},    // never fewer than the minimum
      {300, 1920, 0, 2},
      {10, 1920, 0, 1},
      {0, 1920, 5, 5},  // no width: the count still ends
      {0, 1920, 0, 1},
      {-5, 1920, 5, 5},
      {nan, 1920, 5, 5},
      {1080, 0, 5, 11},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UISymbolsPanel::RowLength(c.width, c.height, c.minInRow), c.expected)
        << c.width << " x " << c.height << " min " << c.minInRow;
}

// A page has one row while the colours fit into it and two otherwise: 5 colours give one page of
// 5, 6 give a page with room for 10, and 23 split into 10, 10 and 3. No colours must still finish
// the build, with the booster page alone.
TEST_F(PaletteTest, PagesHoldTwoRowsOnlyWhenOneCannotHoldEveryColour) {
  struct Case {
    int colours;
    std::vector<int> perPage;
    int pageColours;
    float rows;
  } cases[] = {
      {3, {3}, 5, 1}, {5, {5}, 5, 1}, {6, {6}, 10, 2}, {23, {10, 10, 3}, 10, 2}, {0, {}, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colours);
    UISymbolsPanel* panel = Build(c.colours);
    EXPECT_EQ(panel->RowColorsCount(), 5);
    EXPECT_NEAR(panel->CellSize(), 216, 1e-3f);
    EXPECT_EQ(panel->PageColorsCount(), c.pageColours);
    ASSERT_EQ(panel->SymbolsPages().size(), c.perPage.size());
    for (std::size_t p = 0; p < c.perPage.size(); ++p) {
      int shown = 0;
      for (const auto& slot : panel->SymbolsPages()[p]->m_symbolItems) shown += slot->gameObject()->activeSelf();
      EXPECT_EQ(shown, c.perPage[p]) << "page " << p;
    }
    // Buttons in colour order, numbered from 1.
    ASSERT_EQ(panel->SymbolItems().size(), static_cast<std::size_t>(c.colours));
    for (int i = 0; i < c.colours; ++i) {
      EXPECT_EQ(Item(panel, i)->Index(), i);
      EXPECT_EQ(Item(panel, i)->Symbol(), symbols[i]);
      EXPECT_EQ(Item(panel, i)->_numberText->text(), std::to_string(i + 1));
    }
    EXPECT_NEAR(panel->m_strip->rect().height, 216 * c.rows, 1e-3f);
    // The booster page first, then one page per page of colours, one dot each.
    EXPECT_EQ(Snap(panel)->pageCount(), 1 + static_cast<int>(c.perPage.size()));
    EXPECT_EQ(panel->Points().size(), 1 + c.perPage.size());
    EXPECT_TRUE(panel->m_sizeFitter->enabled());
    // Removes this palette before the next case makes its own under the same canvas; the frame
    // lets the destruction take effect.
    engine::Destroy(panel->gameObject());
    Frame();
  }
}

TEST_F(PaletteTest, APageMakesTheButtonSlotsItLacks) {
  // Eleven to a row: a page of 22 on a page template of four slots.
  UISymbolsPanel* panel = Build(22, 4000);
  ASSERT_EQ(panel->RowColorsCount(), 11);
  ASSERT_EQ(panel->SymbolsPages().size(), 1u);
  // The template brings 4 slots, so the page must have made the other 18 itself.
  EXPECT_EQ(panel->SymbolsPages()[0]->m_symbolItems.size(), 22u);
  ASSERT_EQ(panel->SymbolItems().size(), 22u);
  EXPECT_EQ(Item(panel, 21)->Index(), 21);
  EXPECT_EQ(Item(panel, 21)->_numberText->text(), "22");
  // The table lays them out in two rows of eleven cells.
  auto* table = panel->SymbolsPages()[0]->LayoutGroup();
  ASSERT_EQ(table->columnWidths().size(), 11u);
  // 4000 / 11 is about 363.6, and less 11 it is 352.6. Eleven such columns take 3879 of the 4000,
  // which leaves 121 for gaps and margins.
  EXPECT_NEAR(table->columnWidths()[0], 4000 / 11.0f - 11, 1e-2f);
  EXPECT_NEAR(table->minimumRowHeight(), 4000 / 11.0f - 11, 1e-2f);
}

TEST_F(PaletteTest, SelectingScrollsToTheColoursPageAndDeselectingNever) {
  UISymbolsPanel* panel = Build(23);
  panel->StartAnimation();
  Frame();
  EXPECT_EQ(Snap(panel)->CurrentPage(), 1);
  EXPECT_FALSE(RingShown(Item(panel, 20)));
  EXPECT_EQ(Item(panel, 20)->_numberText->fontSize(), UISymbolItem::DEFAULT_FONT_SIZE);

  panel->SetSelectSymbol(symbols[20]);  // colour 21
  EXPECT_TRUE(RingShown(Item(panel, 20)));
  EXPECT_TRUE(Item(panel, 20)->IsActive());
  EXPECT_EQ(Item(panel, 20)->_numberText->fontSize(), UISymbolItem::SELECTED_FONT_SIZE);
  Settle(panel);
  // Index 20 lies on the third page of ten, which is screen 3 because the booster page is screen
  // 0.
  EXPECT_EQ(Snap(panel)->CurrentPage(), 3);

  // Leaves the colour's page first: if deselecting scrolled to the colour, the strip would end on
  // screen 3 again instead of staying on 1.
  Snap(panel)->GoToScreen(1, true);
  panel->SetDeselectSymbol(symbols[20]);
  Settle(panel);
  EXPECT_EQ(Snap(panel)->CurrentPage(), 1);
  EXPECT_FALSE(RingShown(Item(panel, 20)));
  EXPECT_EQ(Item(panel, 20)->_numberText->fontSize(), UISymbolItem::DEFAULT_FONT_SIZE);

  // A colour on the page shown stays put.
  panel->SetSelectSymbol(symbols[4]);
  // Checked without waiting, since a scroll that started and ended on the same page would be
  // missed after Settle.
  EXPECT_FALSE(Snap(panel)->isMoving());
  EXPECT_TRUE(RingShown(Item(panel, 4)));
}

TEST_F(PaletteTest, SelectionIgnoresColoursWithoutAButtonOrAutoSelect) {
  UISymbolsPanel* panel = Build(12);
  panel->StartAnimation();
  Frame();
  panel->SetSelectSymbol(nullptr);
  panel->SetProgressSymbol(nullptr, 1);
  auto strangers = MakeSymbols(20);
  panel->SetSelectSymbol(strangers[15]);  // no button shows Index 15
  panel->SetProgressSymbol(strangers[15], 1);
  // Index 11 sits on screen 2 while screen 1 is shown, so a selection that ignored AutoSelect
  // would show up twice: in the ring and in a moving strip.
  symbols[11]->AutoSelect = false;
  panel->SetSelectSymbol(symbols[11]);
  EXPECT_FALSE(RingShown(Item(panel, 11)));
  EXPECT_FALSE(Snap(panel)->isMoving());
  // The look-up goes by Index: another colour of the same Index finds the button.
  panel->SetSelectSymbol(strangers[10]);
  EXPECT_TRUE(RingShown(Item(panel, 10)));
  // Progress does not look at AutoSelect.
  panel->SetProgressSymbol(symbols[11], 0.5f);
  EXPECT_FLOAT_EQ(Item(panel, 11)->m_selectionBackground->fillAmount(), 0.5f);
}

TEST_F(PaletteTest, NumberInkFollowsTheColoursBrightness) {
  const Color paleYellow{1.0f, 0.9f, 0.3f, 1}, red{1, 0, 0, 1};
  UISymbolsPanel* panel = Build(2, 1080, {paleYellow, red});
  UISymbolItem* light = Item(panel, 0);
  UISymbolItem* dark = Item(panel, 1);
  // The figures fit the usual luma weights 0.3, 0.59 and 0.11: 0.3 + 0.531 + 0.033 = 0.864 for the
  // yellow and 0.3 for pure red. The limit lies somewhere between them.
  EXPECT_TRUE(UISymbolItem::IsLight(paleYellow));  // 0.864
  EXPECT_FALSE(UISymbolItem::IsLight(red));        // 0.3
  EXPECT_EQ(light->_numberText->color(), UISymbolItem::BlackColor);
  EXPECT_EQ(light->m_selectionMain->color(), UISymbolItem::SelectionDark);
  EXPECT_EQ(light->m_selectionBackground->color(), UISymbolItem::SelectionBackgroundDark);
  EXPECT_EQ(light->m_finishedIcon->color(), UISymbolItem::BlackColor);
  EXPECT_EQ(dark->_numberText->color(), UISymbolItem::WhiteColor);
  EXPECT_EQ(dark->m_selectionMain->color(), UISymbolItem::SelectionLight);
  EXPECT_EQ(dark->m_selectionBackground->color(), UISymbolItem::SelectionBackgroundLight);
  EXPECT_EQ(dark->m_finishedIcon->color(), UISymbolItem::WhiteColor);
  for (UISymbolItem* item : {light, dark}) {
    const Color c = item->Symbol()->Color;
    EXPECT_EQ(item->_backgroundImage->color(), c);
    EXPECT_EQ(item->m_finishedMain->color(), c);
  }
}

TEST_F(PaletteTest, PressingAButtonReportsItsColourUntilTheColourIsFinished) {
  UISymbolsPanel* panel = Build(3);
  panel->StartAnimation();
  Frame();
  std::vector<LayerSymbolItem*> pressed;
  auto s = panel->OnSelectedSymbol.Subscribe([&](LayerSymbolItem* symbol) { pressed.push_back(symbol); });
  Tap(Centre(Item(panel, 1)));
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(pressed[0], symbols[1]);

  panel->SetProgressSymbol(symbols[1], 1);
  Tap(Centre(Item(panel, 1)));
  // The tap on another button shows that taps still arrive, so the missing report from the
  // finished one is not a failure of the input.
  Tap(Centre(Item(panel, 2)));
  ASSERT_EQ(pressed.size(), 2u);
  EXPECT_EQ(pressed[1], symbols[2]);
  // Still inert after the palette was hidden and shown again; the others respond.
  panel->gameObject()->SetActive(false);
  Frame();
  panel->gameObject()->SetActive(true);
  Frame();
  Tap(Centre(Item(panel, 1)));
  Tap(Centre(Item(panel, 0)));
  ASSERT_EQ(pressed.size(), 3u);
  EXPECT_EQ(pressed[2], symbols[0]);
}

TEST_F(PaletteTest, ProgressFillsTheRingAndAFinishedColourShowsItsMark) {
  UISymbolsPanel* panel = Build(3);
  UISymbolItem* idle = Item(panel, 0);
  UISymbolItem* selected = Item(panel, 1);
  panel->SetProgressSymbol(symbols[0], 1.0f / 3);
  EXPECT_FLOAT_EQ(idle->m_selectionBackground->fillAmount(), 1.0f / 3);
  EXPECT_FALSE(idle->_finished->activeSelf());

  // Finished while its ring is hidden: the mark at once.
  panel->SetProgressSymbol(symbols[0], 1);
  EXPECT_TRUE(idle->_finished->activeSelf());
  EXPECT_FALSE(idle->_animation->isPlaying());

  // Finished while selected: the completion animation, which ends with the mark.
  panel->SetSelectSymbol(symbols[1]);
  panel->SetProgressSymbol(symbols[1], 1);
  // The button stops counting as active at once, while its animation is still running.
  EXPECT_FALSE(selected->IsActive());
  EXPECT_TRUE(selected->_animation->isPlaying());
  EXPECT_TRUE(frames().RunUntil([&] { return !selected->_animation->isPlaying(); }, 120));
  EXPECT_TRUE(selected->_finished->activeSelf());
  // The animation must leave the mark at full size, not at some scale in between.
  EXPECT_NEAR(selected->_finished->transform()->localScale().x, 1, 1e-4f);
  EXPECT_FALSE(selected->_button->enabled());
}

TEST_F(PaletteTest, TurningPagesMovesTheDotAndTheBoosterPageRefreshesItsBoosters) {
  UISymbolsPanel* panel = MakePanel();
  std::vector<std::string> log;
  for (const char* tag : {"first", "second"}) {
    // Boosters have to be in m_bonuses before SetSymbols, since the build initialises them; that
    // is why this test does not use Build.
    auto* bonus = panel->gameObject()->AddComponent<CountingBonus>();
    bonus->tag = tag;
    bonus->log = &log;
    panel->m_bonuses.emplace_back(bonus);
  }
  Frame();
  symbols = MakeSymbols(12);
  panel->SetSymbols(Handles(symbols));
  ASSERT_TRUE(frames().RunUntil([panel] { return panel->Inited(); }, 10));
  // Built: each booster is set up once, the last first.
  EXPECT_EQ(log, (std::vector<std::string>{"second.Init", "first.Init"}));
  ASSERT_EQ(panel->Points().size(), 3u);
  auto dotColour = [&](std::size_t i) { return panel->Points()[i]->m_image->color(); };

  panel->StartAnimation();
  Frame();
  EXPECT_EQ(dotColour(1), Color(UISymbolsPanel::PointSelected));
  EXPECT_EQ(dotColour(0), Color(UISymbolsPanel::PointUnselected));
  EXPECT_EQ(dotColour(2), Color(UISymbolsPanel::PointUnselected));
  log.clear();
  // The strip is 432 high and hangs from the palette's top at y 300, so y 150 lies on it. Twelve
  // colours make two colour pages, and the swipe goes from screen 1 to screen 2.
  Drag({900, 150}, {300, 150}, 20);  // a swipe to the left
  Settle(panel);
  EXPECT_EQ(Snap(panel)->CurrentPage(), 2);
  EXPECT_EQ(dotColour(2), Color(UISymbolsPanel::PointSelected));
  EXPECT_EQ(dotColour(1), Color(UISymbolsPanel::PointUnselected));
  // Arriving at a colour page must not refresh the boosters; the log was cleared after the build,
  // so even one call would show.
  EXPECT_TRUE(log.empty());

  Snap(panel)->GoToScreen(0);
  Settle(panel);
  EXPECT_EQ(dotColour(0), Color(UISymbolsPanel::PointSelected));
  EXPECT_EQ(log, (std::vector<std::string>{"second.Prepare", "first.Prepare"}));
}

TEST_F(PaletteTest, RebuildingDiscardsTheOldButtonsPagesAndDots) {
  UISymbolsPanel* panel = Build(23);
  // Copies of the references, kept so that the test can ask about the old objects after the panel
  // has dropped them from its lists.
  const auto oldItem = panel->SymbolItems().front();
  const auto oldPage = panel->SymbolsPages().front();
  const auto oldDot = panel->Points().front();
  std::vector<LayerSymbolItem*> pressed;
  auto s = panel->OnSelectedSymbol.Subscribe([&](LayerSymbolItem* symbol) { pressed.push_back(symbol); });
  auto fresh = MakeSymbols(4);
  panel->SetSymbols(Handles(fresh));
  // Inited falls back at once, so the wait below cannot mistake the old build for the new one.
  EXPECT_FALSE(panel->Inited());
  ASSERT_TRUE(frames().RunUntil([panel] { return panel->Inited(); }, 10));
  Frame();
  EXPECT_FALSE(engine::Alive(oldItem));
  EXPECT_FALSE(engine::Alive(oldPage));
  EXPECT_FALSE(engine::Alive(oldDot));
  EXPECT_EQ(panel->SymbolItems().size(), 4u);
  EXPECT_EQ(panel->SymbolsPages().size(), 1u);
  EXPECT_EQ(panel->Points().size(), 2u);
  EXPECT_EQ(Snap(panel)->pageCount(), 2);
  EXPECT_NEAR(panel->m_strip->rect().height, 216, 1e-3f);
  Item(panel, 3)->SelectSymbol();
  // One report in the whole test, from the new colour, through a subscription made before the
  // rebuild: listeners of the panel survive it.
  EXPECT_EQ(pressed, (std::vector<LayerSymbolItem*>{fresh[3]}));
}

TEST_F(PaletteTest, TheEntryAnimationWaitsForTheBuild) {
  UISymbolsPanel* panel = MakePanel();
  auto* entry = panel->gameObject()->AddComponent<colouring::UISymbolAnimation>();
  entry->clip = colouring::UISymbolAnimation::Clip::Rise;
  panel->m_contentAnimation = engine::Ref(entry);
  Frame();
  // Started before there are colours, so the request has to wait until the build is done instead
  // of being lost.
  panel->StartAnimation();
  Frame(3);
  EXPECT_FALSE(entry->isPlaying());
  symbols = MakeSymbols(8);
  panel->SetSymbols(Handles(symbols));
  ASSERT_TRUE(frames().RunUntil([&] { return entry->isPlaying(); }, 10));
  EXPECT_TRUE(panel->Inited());
  EXPECT_EQ(Snap(panel)->CurrentPage(), 1);
  ASSERT_TRUE(frames().RunUntil([&] { return !entry->isPlaying(); }, 120));
  EXPECT_NEAR(static_cast<RectTransform*>(panel->transform())->anchoredPosition().y, 0, 1e-3f);

  // In the background it gives up on an unbuilt palette; a destroyed one ends quietly.
  UISymbolsPanel* other = MakePanel();
  Frame();
  // This palette gets no colours, so its wait cannot end through a build.
  other->StartAnimation();
  core::DeviceTools::AppInBackground = true;
  Frame(2);
  // The flag is static and would carry over into later tests if it stayed set.
  core::DeviceTools::AppInBackground = false;
  EXPECT_EQ(other->RunningTasks(), 0u);
  other->StartAnimation();
  engine::Destroy(other->gameObject());
  // Nothing is asserted here: the test passes if the waiting task gets through these frames
  // without touching the destroyed panel.
  Frame(2);
}

TEST_F(PaletteTest, AResumeLaysTheStripOutAgainTwoFramesLater) {
  // Made before the palette, so that there is a pause event for the palette to listen to.
  auto* main = engine::GameObject::Create("MainManager")->AddComponent<shell::MainManager>();
  UISymbolsPanel* panel = Build(12);
  panel->StartAnimation();
  Frame();
  const std::size_t listeners = main->OnAppPaused.Count();
  ASSERT_GE(listeners, 1u);
  RectTransform* content = Snap(panel)->GetComponent<engine::ui::ScrollRect>()->content();
  // 300 beyond screen 1, which rests at -1080. Screen 2 would be at -2160, so screen 1 is the
  // nearest.
  const auto misplace = [&] { content->SetAnchoredPosition({-1080 - 300, 0}); };

  misplace();
  main->OnAppPaused.Invoke(true);
  Frame(3);
  EXPECT_NEAR(content->anchoredPosition().x, -1380, 1e-3f);  // going to the background changes nothing
  main->OnAppPaused.Invoke(false);
  Frame();
  // One frame after the resume the strip is still misplaced; the correction comes in the second.
  EXPECT_NEAR(content->anchoredPosition().x, -1380, 1e-3f);
  Frame();
  EXPECT_NEAR(content->anchoredPosition().x, -1080, 1e-3f);  // back on the page nearest

  engine::Destroy(panel->gameObject());
  Frame();
  // The palette must take its listener away when destroyed, or the manager would go on calling an
  // object that is gone.
  EXPECT_EQ(main->OnAppPaused.Count(), listeners - 1);
}

}  // namespace
