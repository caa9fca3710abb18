// LanguagedText: the label's text from a key or a custom text, its
// decorations, and the refresh when the table is updated.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/object.h"
#include "engine/ui/text.h"
#include "shell/languaged_text.h"
#include "shell/localization_manager.h"
#include "shell/localize_keys.h"
#include "core/lockit_info.h"
#include "tests/shell/localization_support.h"

namespace {

using shell::LanguagedText;
using shell::LocalizeKeys;

class LocalizationTextTest : public l10n_test::LocalizationTest {
 protected:
  void SetUp() override {
    LocalizationTest::SetUp();
    ShipFixture();
  }
  void TearDown() override {
    // The label goes before the base class tears down, because it listens to the manager's
    // OnUpdated.
    object_.reset();
    LocalizationTest::TearDown();
  }
  // A label with a LanguagedText, run until it has started.
  std::pair<engine::ui::Text*, LanguagedText*> Label(LocalizeKeys key, engine::Color color = engine::Color::white()) {
    object_ = engine::GameObject::Create("Label");
    auto* text = object_->AddComponent<engine::ui::Text>();
    // The colour is set before the label starts, since the first text it builds may already carry
    // this colour in its tags.
    text->SetColor(color);
    auto* label = object_->AddComponent<LanguagedText>();
    // The key has to be set before the frame below, in which the component starts and fills in its
    // text.
    label->key = key;
    frames_->RunFrames(1);
    return {text, label};
  }
  // Owns the object; the raw pointers returned by Label are valid only as long as it does.
  std::shared_ptr<engine::GameObject> object_;
};

TEST_F(LocalizationTextTest, ShowsTheKeysTextAndFollowsUpdates) {
  l10n_test::FakeSource source;
  InitWith("ru_RU.UTF-8", &source);
  auto [text, label] = Label(LocalizeKeys::library_tab_new);
  EXPECT_EQ(text->text(), "\u041d\u043e\u0432\u044b\u0435");

  source.needLocale = true;
  source.localeReplies["ru"] = R"({"yes": "\u0414\u0430", "library_tab_new": "\u0421\u0432\u0435\u0436\u0438\u0435"})";
  auto update = Manager().UpdateFromServer("ru");
  ASSERT_TRUE(frames_->WaitFor([&] { return update.IsCompleted(); }));
  // Nobody called UpdateText here: the label refreshed itself when the manager announced the
  // update.
  EXPECT_EQ(text->text(), "\u0421\u0432\u0435\u0436\u0438\u0435");

  label->SetText(std::string("custom"));
  EXPECT_EQ(text->text(), "custom");
  // A custom text takes the place of the key's text, and choosing a key clears it again, so the
  // two never compete.
  label->SetText(LocalizeKeys::yes);
  EXPECT_TRUE(label->customText.empty());
  EXPECT_EQ(text->text(), "\u0414\u0430");
  // The public fields take effect only at the next UpdateText. The Cyrillic text shows that
  // upper-casing is not limited to ASCII.
  label->upper = true;
  label->UpdateText();
  EXPECT_EQ(text->text(), "\u0414\u0410");

  // A destroyed label no longer listens.
  engine::Destroy(object_.get());
  frames_->RunFrames(1);
  // The label was the only listener, so a count of zero proves that it unsubscribed when it was
  // destroyed.
  EXPECT_EQ(Manager().OnUpdated.Count(), 0u);
  Manager().SetDataSource(nullptr);
}

TEST_F(LocalizationTextTest, PreAndPostTextSwapRightToLeft) {
  InitWith("en_US.UTF-8");
  auto [text, label] = Label(LocalizeKeys::yes);
  label->preText = "[";
  label->postText = "]!";
  label->UpdateText();
  EXPECT_EQ(text->text(), "[Yes]!");
  Manager().DebugInit("ar");
  label->UpdateText();
  // In Arabic the two decorations change places, but their own characters stay as they are; only
  // the translation goes through PostProcessTranslate.
  EXPECT_EQ(text->text(), "]!" + core::LockitInfo::PostProcessTranslate("\u0646\u0639\u0645", "ar") + "[");
}

TEST_F(LocalizationTextTest, HashtagsAndBoldTakeTheLabelColour) {
  InitWith("en_US.UTF-8");
  // The label's alpha of 0.5 becomes 0.5 + 0.7 * 0.5 = 0.85, and 0.85 * 255 rounds to 217, the D9
  // at the end of the colour below.
  auto [text, label] = Label(LocalizeKeys::tutorial_text1, engine::Color(1, 0, 0, 0.5f));
  // Bold: the label colour with its alpha 70 % of the way to opaque (0.85).
  EXPECT_EQ(text->text(), "Tap <color=#FF0000D9>here</color>");
  // Without the alpha step the bold tag is left as it is in the text and no colour is written.
  label->boldToAlpha1 = false;
  label->UpdateText();
  EXPECT_EQ(text->text(), "Tap <b>here</b>");

  label->highHashtags = true;
  // A hashtag's colour is written without alpha. The space after a tag falls inside the coloured
  // part, while a tag at the very end has none to take in.
  label->SetText(std::string("Paint #art every day #zelvo"));
  EXPECT_EQ(text->text(), "Paint <color=#FF0000>#art </color>every day <color=#FF0000>#zelvo</color>");
  // The same tag twice: each place is wrapped exactly once. Replacing every "#one" again for each
  // match would nest the colour tags.
  label->SetText(std::string("#one and #one again"));
  EXPECT_EQ(text->text(), "<color=#FF0000>#one </color>and <color=#FF0000>#one </color>again");
  label->SetText(std::string("no tags"));
  EXPECT_EQ(text->text(), "no tags");
}

TEST_F(LocalizationTextTest, WithoutATextComponentNothingHappens) {
  InitWith("en_US.UTF-8");
  object_ = engine::GameObject::Create("Bare");
  auto* label = object_->AddComponent<LanguagedText>();
  label->key = LocalizeKeys::yes;
  frames_->RunFrames(1);
  // With no Text to write to, both calls must pass without harm, and the custom text is still
  // remembered.
  label->UpdateText();
  label->SetText(std::string("x"));
  EXPECT_EQ(label->customText, "x");
}

}  // namespace
