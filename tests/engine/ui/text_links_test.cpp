// Links in rich text: their ids and characters, the link under a point and
// the per-character vertex colours.

#include <gtest/gtest.h>

#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "ui_support.h"

namespace {

using engine::Color;
using engine::ui::Text;

// Checks how links written in rich text are recorded, hit and coloured. MakeText puts a label on a
// new canvas, and each test reads links() for index ranges, then hands those indices to the
// character, hit-testing or colour calls. The indices count characters as written, tags included,
// so they belong to the current text only.
class TextLinksTest : public ui_test::UITest {
 protected:
  Text* MakeText(const std::string& text) {
    auto* rt = MakeRect("Label", MakeCanvas()->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
                        {800, 200});
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->SetFontSize(40);
    t->SetText(text);
    return t;
  }
  // The middle of a drawn character, in the label's local units.
  static engine::Vector2 Middle(Text* t, int charIdx) {
    // The x is cursorPos.x plus half the character's width. The y drops half a line from
    // cursorPos.y using the first line's height, so the label needs at least one line.
    const auto& c = t->characters()[static_cast<std::size_t>(charIdx)];
    return {c.cursorPos.x + c.charWidth / 2, c.cursorPos.y - t->lines().front().height / 2};
  }
};

TEST_F(TextLinksTest, LinksHaveTheirIdsAndTheCharactersInsideTheirTags) {
  auto* t = MakeText(R"(see <link="a">one</link> or <link='b x'><color=#00aeef>two</color></link> <link=c>open)");
  const auto links = t->links();
  ASSERT_EQ(links.size(), 2u) << "a link tag that is never closed is no link";
  EXPECT_EQ(links[0].id, "a");
  // "see " takes 0 to 3 and the ten characters of the opening tag take 4 to 13, so "one" covers 14
  // to 16, both ends included.
  EXPECT_EQ(links[0].firstCharIdx, 14);
  EXPECT_EQ(links[0].lastCharIdx, 16);
  EXPECT_EQ(links[1].id, "b x");
  EXPECT_EQ(t->plainText(), R"(see one or two <link=c>open)");
  Color link;
  ASSERT_TRUE(engine::ui::textlayout::ParseColor("#00aeef", link));
  EXPECT_EQ(t->CharacterVertexColors(links[1].lastCharIdx)[0], link) << "a link keeps the colour written inside it";
  EXPECT_FALSE(t->IsCharacterVisible(links[1].firstCharIdx)) << "the colour tag opens the link's characters";
}

TEST_F(TextLinksTest, FindLinkAtHitsOnlyDrawnLinkCharacters) {
  auto* t = MakeText(R"(see <link="a">one</link> or <link="b">two</link>)");
  const auto links = t->links();
  EXPECT_EQ(t->FindLinkAt(Middle(t, links[0].firstCharIdx)), 0);
  EXPECT_EQ(t->FindLinkAt(Middle(t, links[1].lastCharIdx)), 1);
  EXPECT_EQ(t->FindLinkAt(Middle(t, 1)), -1) << "plain text";
  EXPECT_EQ(t->FindLinkAt({-1000, -1000}), -1);
  t->SetSupportRichText(false);
  EXPECT_TRUE(t->links().empty());
}

TEST_F(TextLinksTest, VertexColoursReachTheMeshUntilTheTextChanges) {
  auto* t = MakeText(R"(<link="a">ab</link>)");
  const int first = t->links()[0].firstCharIdx;
  ASSERT_TRUE(t->IsCharacterVisible(first));
  const engine::ui::VertexColors painted{Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1), Color(1, 1, 0, 1)};
  t->SetCharacterVertexColors(first, painted);
  EXPECT_EQ(t->CharacterVertexColors(first), painted);
  const auto& vertices = t->mesh().vertices;
  // Two drawn characters with four vertices each. Tag characters add no quads, so the first letter
  // owns vertices 0 to 3.
  ASSERT_EQ(vertices.size(), 8u);
  for (std::size_t v = 0; v < 4; ++v) EXPECT_EQ(vertices[v].color, painted[v]);
  EXPECT_EQ(vertices[4].color, t->color()) << "the other character keeps its colour";
  // The tags are the same length as before, so the index still points at a drawn letter and the
  // colour read there shows the reset.
  t->SetText(R"(<link="a">ba</link>)");
  EXPECT_EQ(t->CharacterVertexColors(first)[0], t->color());
}

}  // namespace
