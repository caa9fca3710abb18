// A piece's drawing states (idle, highlighted, filled) through its property
// block, its number and the zoom rule, and a colour's highlight.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/texture.h"
#include "tests/colouring/colouring_support.h"

namespace colouring_test {
namespace {

using colouring::AssetImage;
using colouring::LayerImageItem;
using colouring::LayerSymbolItem;

class LayerImageItemTest : public ColouringTest {
 protected:
  // Two pieces of one colour and one of another, with numbers.
  AssetImage* Picture(std::vector<TestPiece> pieces = {{0, {-2, 0}, 1}, {0, {2, 0}, 1}, {1, {0, 3}, 1}}) {
    TestPicture t;
    t.pieces = std::move(pieces);
    return PlaceInit(t, Numbers(int(t.pieces.size())));
  }
  static float Transparency(const LayerImageItem& piece) {
    return NumberValue(piece, engine::Shader::TransparencyId());
  }
  static float Hover(const LayerImageItem& piece) { return NumberValue(piece, engine::Shader::IsHoverId()); }
};

TEST_F(LayerImageItemTest, TryColorFillsOnlyForItsKeyOrWhenForced) {
  AssetImage* image = Picture();
  ASSERT_TRUE(image);
  LayerImageItem* piece = image->GetImages()[0].get();
  LayerSymbolItem* other = image->GetImages()[2]->SymbolItem();
  piece->TryColor(other, false);
  piece->TryColor(nullptr, false);
  EXPECT_FALSE(piece->IsComplete);
  EXPECT_EQ(Overlay(*piece), config.DisabledColor);
  piece->TryColor(piece->SymbolItem(), false);
  EXPECT_TRUE(piece->IsComplete);
  EXPECT_TRUE(piece->IsHidden());
  EXPECT_EQ(Overlay(*piece), LayerImageItem::TRANSPARENT_COLOR);
  EXPECT_FALSE(NumberShown(*piece));
  LayerImageItem* forced = image->GetImages()[2].get();
  forced->TryColor(nullptr, true);
  EXPECT_TRUE(forced->IsComplete);
}

TEST_F(LayerImageItemTest, AFilledPieceKeepsItsTransparencyUnlessForced) {
  AssetImage* image = Picture();
  ASSERT_TRUE(image);
  LayerImageItem* piece = image->GetImages()[0].get();
  piece->TryColor(nullptr, true);
  piece->SetImageColor(config.EnabledColor, false);
  piece->SetHighlighted(true);
  piece->Show(false, false);
  EXPECT_EQ(Overlay(*piece), LayerImageItem::TRANSPARENT_COLOR);
  EXPECT_FALSE(NumberShown(*piece));
  // The replay's forced reset: idle again, highlight or not.
  piece->Show(true, true);
  EXPECT_EQ(Overlay(*piece), config.DisabledColor);
  EXPECT_FALSE(piece->IsHidden());
  piece->Hide(true);
  EXPECT_EQ(Overlay(*piece), LayerImageItem::TRANSPARENT_COLOR);
}

TEST_F(LayerImageItemTest, HighlightingAPartlyFilledColour) {
  AssetImage* image = Picture();
  ASSERT_TRUE(image);
  LayerImageItem* filled = image->GetImages()[0].get();
  LayerImageItem* open = image->GetImages()[1].get();
  LayerSymbolItem* colour = filled->SymbolItem();
  filled->TryColor(colour, false);
  image->OnUseSymbol(colour, true);
  colour->SetHighlighted(true, false, true);
  EXPECT_TRUE(colour->CurrentHighlighted());
  // The filled piece stays transparent with its number hidden.
  EXPECT_EQ(Overlay(*filled), LayerImageItem::TRANSPARENT_COLOR);
  EXPECT_FALSE(NumberShown(*filled));
  // The open one is highlighted, its number on and hovering.
  EXPECT_EQ(Overlay(*open), config.EnabledColor);
  EXPECT_TRUE(NumberShown(*open));
  EXPECT_EQ(Hover(*open), 1.0f);
  // Off again: idle, not hovering, number hidden until the next zoom.
  colour->SetHighlighted(false, false, true);
  EXPECT_EQ(Overlay(*open), config.DisabledColor);
  EXPECT_EQ(Hover(*open), 0.0f);
  EXPECT_FALSE(NumberShown(*open));
  // A complete colour ignores an unforced highlight.
  open->TryColor(colour, false);
  image->OnUseSymbol(colour, true);
  ASSERT_TRUE(colour->IsComplete);
  colour->SetHighlighted(true, false, true);
  EXPECT_FALSE(colour->CurrentHighlighted());
}

TEST_F(LayerImageItemTest, TheNumberIsSetUpOnceFromTheNumbersFile) {
  AssetImage* image = Picture();
  ASSERT_TRUE(image);
  LayerImageItem* piece = image->GetImages()[1].get();
  engine::MeshRenderer* number = piece->NumberRenderer();
  ASSERT_TRUE(number);
  EXPECT_EQ(number->transform()->parent(), piece->transform());
  EXPECT_EQ(number->gameObject()->layer(), engine::kNumbersLayer);
  const auto& entry = *image->NumberModelPtr()->Numbers.at(1);
  EXPECT_EQ(number->transform()->localPosition(), (engine::Vector3{entry.PositionX, entry.PositionY, -0.1f}));
  EXPECT_EQ(number->transform()->localScale(), (engine::Vector3{0.7f * entry.Scale, 0.7f * entry.Scale, 0}));
  // Every number shares the configured material with the numbers texture.
  EXPECT_EQ(number->sharedMaterial(), config.NumberMaterial);
  EXPECT_EQ(config.NumberMaterial->mainTexture().get(), config.NormalNumbers.get());
  EXPECT_EQ(number->gameObject()->GetComponent<engine::MeshFilter>()->sharedMesh(), piece->SymbolItem()->Number());
  // Showing it again makes no second renderer.
  piece->SetActiveNumber(false);
  piece->SetActiveNumber(true);
  EXPECT_EQ(piece->NumberRenderer(), number);
  EXPECT_EQ(piece->transform()->childCount(), 2u);  // its collider and its number
}

TEST_F(LayerImageItemTest, ZoomFadesSmallPiecesFirstAndKeepsTheSelectedColour) {
  // Sizes: diagonal 2√2 × half; thresholds s = diagonal / 10.
  AssetImage* image = Picture({{0, {-4, 0}, 3}, {1, {4, 0}, 0.3f}, {1, {0, 4}, 0}});
  ASSERT_TRUE(image);
  LayerImageItem* big = image->GetImages()[0].get();
  LayerImageItem* small = image->GetImages()[1].get();
  LayerImageItem* point = image->GetImages()[2].get();  // zero size
  auto zoomAll = [&](float zoom) {
    for (const auto& s : image->GetSymbols()) s->SetZoom(zoom);
  };
  // Zoomed in: every number.
  zoomAll(0);
  for (LayerImageItem* p : {big, small, point}) {
    EXPECT_TRUE(NumberShown(*p)) << p->Index;
    EXPECT_EQ(Transparency(*p), 1.0f);
  }
  // The zoom at which v = (e^(2z) - 1) / 6 passes the small piece's threshold.
  const float s = small->ZoomCachedSize();
  const float past = 0.5f * std::log(6 * 1.02f * s + 1);
  zoomAll(past);
  EXPECT_FALSE(NumberShown(*small));
  EXPECT_EQ(Transparency(*small), 0.0f);
  EXPECT_TRUE(NumberShown(*big));
  // Inside the 1 % band the number is part faded.
  zoomAll(0.5f * std::log(6 * 1.005f * s + 1));
  EXPECT_GT(Transparency(*small), 0.1f);
  EXPECT_LT(Transparency(*small), 0.9f);
  // Far out only the selected colour's numbers; a zero-size piece always shows.
  small->SymbolItem()->SetHighlighted(true, false, true);
  zoomAll(10);
  EXPECT_FALSE(NumberShown(*big));
  EXPECT_TRUE(NumberShown(*small));
  EXPECT_TRUE(NumberShown(*point));
  EXPECT_EQ(Transparency(*point), 1.0f);
  EXPECT_EQ(point->ZoomCachedSize(), 0.0f);
}

TEST_F(LayerImageItemTest, ZoomBeforeTheNumberIsSetUpDoesNothing) {
  TestPicture t;
  AssetImage* image = PlaceInit(t);  // no numbers file
  ASSERT_TRUE(image);
  LayerImageItem* piece = image->GetImages()[0].get();
  piece->SetZoom(0);
  EXPECT_FALSE(piece->NumberRenderer());
  // A fill still makes the (hidden) number renderer.
  piece->TryColor(nullptr, true);
  ASSERT_TRUE(piece->NumberRenderer());
  EXPECT_FALSE(NumberShown(*piece));
}

TEST_F(LayerImageItemTest, AMissingNumberTemplateLeavesThePiecePlayable) {
  engine::Templates::Unregister(config.NumberMeshRenderer);
  engine::LogCapture log;
  AssetImage* image = Picture();
  ASSERT_TRUE(image);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "NumberMeshRenderer"));
  LayerImageItem* piece = image->GetImages()[0].get();
  EXPECT_FALSE(piece->NumberRenderer());
  piece->TryColor(piece->SymbolItem(), false);
  EXPECT_TRUE(piece->IsComplete);
  EXPECT_EQ(Overlay(*piece), LayerImageItem::TRANSPARENT_COLOR);
}

TEST_F(LayerImageItemTest, ASymbolCountsEachPieceOnce) {
  AssetImage* image = Picture();
  ASSERT_TRUE(image);
  LayerSymbolItem* colour = image->GetImages()[0]->SymbolItem();
  colour->AddImageItem(image->GetImages()[0].get());
  colour->AddImageItem(nullptr);
  EXPECT_EQ(colour->ItemsAllCount(), 2);
  EXPECT_EQ(colour->GetItems().size(), 2u);
  EXPECT_TRUE(colour->HasItems());
  EXPECT_FLOAT_EQ(colour->ItemsProgress(), 0);
}

}  // namespace
}  // namespace colouring_test
