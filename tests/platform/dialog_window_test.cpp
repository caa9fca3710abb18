// The consent dialog's slide: up from below its parent over a darkening
// background in 0.1 s, and back down (then destroyed) when hidden.

#include <gtest/gtest.h>

#include "engine/ui/image.h"
#include "native/testing/fake_host.h"
#include "platform/dialog_window.h"
#include "tests/engine/ui/ui_support.h"

namespace {

using engine::ui::RectTransform;

class DialogWindowTest : public ui_test::UITest {
 protected:
  void SetUp() override {
    ui_test::UITest::SetUp();
    native::testing::FakeHost::Install();
    auto* canvas = MakeCanvas();
    m_root = engine::ui::CreateUIObject("Dialog", canvas->transform());
    auto* rt = static_cast<RectTransform*>(m_root->transform());
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    window = m_root->AddComponent<platform::DialogWindow>();
    background = m_root->AddComponent<engine::ui::Image>();
    window->m_background = engine::Ref(background);
    panel = MakeRect("Panel", m_root->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    window->m_panel = engine::Ref(panel);
    m_root->SetActive(false);
    frames().SetFrameTime(0.025);
  }
  void TearDown() override {
    m_root.reset();
    ui_test::UITest::TearDown();
  }
  float Y() const { return panel->anchoredPosition().y; }
  float Alpha() const { return background->color().a; }

  std::shared_ptr<engine::GameObject> m_root;
  platform::DialogWindow* window = nullptr;
  engine::ui::Image* background = nullptr;
  RectTransform* panel = nullptr;
};

TEST_F(DialogWindowTest, ShowSlidesThePanelUpAndDarkensTheBackground) {
  window->Show();
  EXPECT_TRUE(m_root->activeSelf());
  EXPECT_NEAR(Y(), -1920, 0.5) << "just below the parent";
  EXPECT_NEAR(window->OutPosition().y, -1920, 0.5);
  EXPECT_NEAR(Alpha(), 0, 1e-4);
  Frame(2);  // 0.05 s
  EXPECT_NEAR(Y(), -960, 1);
  EXPECT_NEAR(Alpha(), 0.15, 1e-3);
  Frame(3);
  EXPECT_EQ(Y(), 0);
  EXPECT_NEAR(Alpha(), 0.3, 1e-4);
  EXPECT_TRUE(window->IsInited());
}

// Hiding while it opens closes from the open place, not from where the
// panel was, and the opening stops moving it.
TEST_F(DialogWindowTest, HidingWhileOpeningClosesFromTheOpenPlaceAndDestroysTheDialog) {
  window->Show();
  Frame(2);
  ASSERT_NEAR(Y(), -960, 1);
  window->Hide();
  EXPECT_NEAR(Y(), 0, 0.5);
  Frame(1);  // a quarter of the closing
  EXPECT_NEAR(Y(), -480, 1);
  EXPECT_NEAR(Alpha(), 0.225, 1e-3);
  Frame(4);
  EXPECT_FALSE(engine::Alive(m_root));
}

}  // namespace
