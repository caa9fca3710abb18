// The palette's look from the app's templates, on the phone and the tablet
// canvas: every part wired, presses reported, and a screenshot of a picture's
// colours with one selected, some in progress and one finished. The
// screenshots are written into the build folder (palette_phone.png,
// palette_tablet.png).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/templates/app_templates.h"
#include "colouring/layer_symbol_item.h"
#include "colouring/ui_symbol_animation.h"
#include "colouring/ui_symbol_item.h"
#include "colouring/ui_symbols_panel.h"
#include "engine/render/graphics.h"
#include "engine/templates.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_support.h"

namespace {

using colouring::LayerSymbolItem;
using colouring::UISymbolItem;
using colouring::UISymbolsPanel;
using engine::Color;
using engine::Color32;

// Drives a palette template through its working life once per device row: the fixture sets up a
// screen and canvas of the row's size, the test instantiates the named template, hands it colours
// and waits for its opening animation to settle. It then taps one button, sets progress and
// selection, and reads the outcome from the items' fields and from drawn pixels. The order
// matters, because taps and pixel reads use on-screen rectangles that must have stopped moving. A
// row also carries the screenshot's name and the expected colours per row.
struct Look {
  const char* templateName;
  int width, height;
  const char* shot;
  int rowColours;
};

class PaletteLook : public ui_test::UITest, public ::testing::WithParamInterface<Look> {
 protected:
  // The base set-up runs first because the graphics are built on its app, and the templates are
  // registered here because the test instantiates them by name.
  void SetUp() override {
    UITest::SetUp();
    app::RegisterPaletteTemplates();
    const Look& look = GetParam();
    engine::GraphicsOptions options;
    options.screenWidth = look.width;
    options.screenHeight = look.height;
    graphics = std::make_unique<engine::Graphics>(app(), options);
    canvas = MakeCanvas();
    auto* scaler = canvas->gameObject()->AddComponent<engine::ui::CanvasScaler>();
    // The reference equals the screen size, so a layout unit is one pixel, for example 1080 by
    // 1920 on the phone.
    scaler->referenceResolution = {static_cast<float>(look.width), static_cast<float>(look.height)};
    auto background = engine::ui::CreateUIObject("Background", canvas->transform());
    auto* rt = static_cast<engine::ui::RectTransform*>(background->transform());
    // Anchors from 0 to 1 with a zero size delta stretch the backdrop over the whole canvas at
    // either size.
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    background->AddComponent<engine::ui::Image>()->SetColor({0.93f, 0.94f, 0.96f, 1});
    Frame();
  }
  // The graphics were built on the app, so they go before the base class tears it down.
  void TearDown() override {
    graphics.reset();
    UITest::TearDown();
  }
  // Makes one object per colour and keeps the order, so entry i has Index i and colours[i]; the
  // test relies on this to match symbols with the panel's items.
  colouring::AssetImage::Symbols Symbols(const std::vector<Color>& colours) {
    colouring::AssetImage::Symbols out;
    for (std::size_t i = 0; i < colours.size(); ++i) {
      auto* symbol = engine::GameObject::Create("Symbol")->AddComponent<LayerSymbolItem>();
      symbol->Index = static_cast<int>(i);
      symbol->Color = colours[i];
      out.emplace_back(symbol);
    }
    return out;
  }
  // The screen's pixel at (u, v) of a component's rectangle (0..1 each).
  Color32 At(engine::Component* c, float u = 0.5f, float v = 0.5f) {
    // Corners 0 and 2 are opposite, so the point is interpolated between them and cut to a whole
    // pixel: with x from 100 to 200, u = 0.41 reads column 141.
    engine::Vector3 corners[4];
    static_cast<engine::ui::RectTransform*>(c->transform())->GetWorldCorners(corners);
    return graphics->screen().At(static_cast<int>(corners[0].x + (corners[2].x - corners[0].x) * u),
                                 static_cast<int>(corners[0].y + (corners[2].y - corners[0].y) * v));
  }

  std::unique_ptr<engine::Graphics> graphics;
  engine::ui::Canvas* canvas = nullptr;
};

TEST_P(PaletteLook, ColoursInProgressSelectedAndFinished) {
  const Look& look = GetParam();
  auto object = engine::Instantiate(look.templateName, canvas->transform());
  ASSERT_NE(object, nullptr);
  auto* panel = object->GetComponent<UISymbolsPanel>();
  ASSERT_NE(panel, nullptr);
  Frame();
  // Sixteen colours need more than two rows at five or seven per row. Later steps use the first
  // four by index: 0 is the finished red, 1 the pale yellow, 2 the green that is tapped, 3 the
  // selected blue.
  const std::vector<Color> colours = {
      {0.93f, 0.33f, 0.31f, 1}, {1.0f, 0.9f, 0.3f, 1},   {0.35f, 0.72f, 0.42f, 1}, {0.24f, 0.5f, 0.86f, 1},
      {0.55f, 0.36f, 0.78f, 1}, {1, 1, 1, 1},            {0.98f, 0.62f, 0.2f, 1},  {0.45f, 0.3f, 0.2f, 1},
      {0.6f, 0.85f, 0.95f, 1},  {0.2f, 0.2f, 0.22f, 1},  {0.95f, 0.6f, 0.75f, 1},  {0.7f, 0.75f, 0.2f, 1},
      {0.1f, 0.45f, 0.45f, 1},  {0.85f, 0.85f, 0.8f, 1}, {0.8f, 0.2f, 0.45f, 1},   {0.3f, 0.3f, 0.6f, 1},
  };
  auto symbols = Symbols(colours);
  // Declared before the subscription because the handler holds it by reference.
  std::vector<LayerSymbolItem*> pressed;
  auto s = panel->OnSelectedSymbol.Subscribe([&](LayerSymbolItem* symbol) { pressed.push_back(symbol); });
  panel->SetSymbols(symbols);
  panel->StartAnimation();
  // Up to 10 frames are allowed for the panel to initialise, then up to 120 for the opening
  // animation to stop; a tap or pixel read before that could miss its button.
  ASSERT_TRUE(frames().RunUntil([&] { return panel->Inited(); }, 10));
  ASSERT_TRUE(frames().RunUntil([&] { return !panel->m_contentAnimation->isPlaying(); }, 120));
  EXPECT_EQ(panel->RowColorsCount(), look.rowColours);
  // Fatal on a mismatch, since the code below indexes the items directly.
  ASSERT_EQ(panel->SymbolItems().size(), colours.size());

  // Every button is wired to its parts.
  for (const auto& handle : panel->SymbolItems()) {
    UISymbolItem* item = handle.get();
    ASSERT_NE(item, nullptr);
    // One joined check per item: a failure doesn't say which part is absent, but the loop goes on
    // to the next item.
    EXPECT_TRUE(item->_button && item->_backgroundImage && item->_numberText && item->m_selectionMain &&
                item->m_selectionBackground && item->m_secondCircle && item->m_finishedMain &&
                item->m_finishedIcon && item->_animation && item->_finished);
  }
  // A tap on a button reports its colour.
  Tap([&] {
    // The midpoint of two opposite corners is the button's centre, here that of the third colour.
    engine::Vector3 corners[4];
    static_cast<engine::ui::RectTransform*>(panel->SymbolItems()[2]->transform())->GetWorldCorners(corners);
    return engine::Vector2{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
  }());
  // Exactly one report is expected, so a tap that fired twice would fail too; the fatal check also
  // guards the index below.
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(pressed[0], symbols[2].get());

  // Progress 1 is the finished case, while 0.35 and 0.7 stay in progress. The blue gets both
  // progress and selection, so the two looks are tested together.
  panel->SetProgressSymbol(symbols[0].get(), 1);
  panel->SetProgressSymbol(symbols[1].get(), 0.35f);
  panel->SetProgressSymbol(symbols[3].get(), 0.7f);
  panel->SetSelectSymbol(symbols[3].get());
  // The new state has to be drawn before the screen is saved and sampled.
  Frame(2);
  const auto out = std::filesystem::path(ZELVO_BINARY_DIR) / look.shot;
  ASSERT_TRUE(graphics->SaveScreenshot(out));

  // The pale yellow's number is dark, the blue's white; the finished red
  // shows its white check over its own colour.
  auto* yellow = panel->SymbolItems()[1].get();
  auto* blue = panel->SymbolItems()[3].get();
  EXPECT_EQ(yellow->_numberText->color(), UISymbolItem::BlackColor);
  EXPECT_EQ(blue->_numberText->color(), UISymbolItem::WhiteColor);
  EXPECT_EQ(blue->_numberText->fontSize(), UISymbolItem::SELECTED_FONT_SIZE);
  auto* red = panel->SymbolItems()[0].get();
  EXPECT_TRUE(red->_finished->activeSelf());
  const Color32 check = At(red->m_finishedIcon.get(), 0.41f, 0.28f);  // the check's corner
  EXPECT_GT(check.g, 200);
  // A point off the check mark must show the colour itself: red 0.93, 0.33 is about 237, 84 and
  // passes both bounds, while white fails the green one.
  const Color32 mark = At(red->m_finishedIcon.get(), 0.1f, 0.9f);
  EXPECT_GT(mark.r, 200);
  EXPECT_LT(mark.g, 120);
  const Color32 page = At(panel->Points()[1].get());
  // Compared exactly, alpha included, unlike the loose bounds above.
  EXPECT_EQ(page, Color32(46, 134, 237, 255));
}

// The test runs once per row, and separate file names keep the second run from overwriting the
// first one's screenshot.
INSTANTIATE_TEST_SUITE_P(Devices, PaletteLook,
                         ::testing::Values(Look{app::kSymbolsPanelPhoneTemplate, 1080, 1920, "palette_phone.png", 5},
                                           Look{app::kSymbolsPanelTabletTemplate, 1536, 2048, "palette_tablet.png",
                                                7}));

}  // namespace
