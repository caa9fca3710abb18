// The reminders' previews: the first three pictures of the catalogue that
// the player has not begun, each a 256 × 256 PNG, refreshed as works change.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/local_notification_wrapper.h"
#include "tests/catalogue/pictures_support.h"
#include "tests/works/works_support.h"

namespace {

using platform::LocalNotificationWrapper;

class ReminderPreviews : public works_test::WorksTest {
 protected:
  void TearDown() override {
    m_object.reset();
    works_test::WorksTest::TearDown();
  }
  LocalNotificationWrapper& Reminders() {
    m_object = engine::GameObject::Create("LocalNotificationWrapper");
    return *m_object->AddComponent<LocalNotificationWrapper>();
  }
  void Begin(const std::string& key) {
    works::WorkDataPtr work = Run(list_->WorkOfImageId(key));
    ASSERT_TRUE(work);
    work->AddStep(1, {0, 0, 0});
    ASSERT_TRUE(Run(list_->Save(work, true, false)));
  }
  // The PNG's width and height from its header.
  static std::pair<int, int> PngSize(const LocalNotificationWrapper::Bytes& png) {
    if (png.size() < 24) return {0, 0};
    const auto word = [&](std::size_t at) { return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]; };
    return {word(16), word(20)};
  }

  std::shared_ptr<engine::GameObject> m_object;
};

TEST_F(ReminderPreviews, TheFirstThreePicturesNotBegunGiveTheirPreviews) {
  ShipCatalogue({"a", "b", "c", "d", "e"});
  for (const char* key : {"a", "b", "c", "d", "e"})
    catalogue_test::WriteText(downloads() / (std::string(key) + ".asi2"), catalogue_test::Text(catalogue_test::Files().previewV2));
  Make();
  Index();
  // The shipped pictures come first in the catalogue; begun, they are skipped.
  Begin("embedded_1");
  Begin("embedded_2");
  Begin("b");

  LocalNotificationWrapper& reminders = Reminders();
  reminders.Init();
  EXPECT_TRUE(reminders.IsPreparingImages()) << "Init prepares them";
  ASSERT_TRUE(Pump([&] { return !reminders.IsPreparingImages(); }));
  EXPECT_EQ(reminders.LastPreviews().ids, (std::vector<std::string>{"a", "c", "d"})) << "b is begun";
  ASSERT_EQ(reminders.LastPreviews().bytes.size(), 3u);
  for (const auto& png : reminders.LastPreviews().bytes) EXPECT_EQ(PngSize(png), std::make_pair(256, 256));

  // Beginning a picture refreshes them at its first fill.
  Begin("c");
  ASSERT_TRUE(Pump([&] { return !reminders.IsPreparingImages(); }));
  EXPECT_EQ(reminders.LastPreviews().ids, (std::vector<std::string>{"a", "d", "e"}));
  Begin("a");
  ASSERT_TRUE(Pump([&] { return !reminders.IsPreparingImages(); }));
  EXPECT_EQ(reminders.LastPreviews().ids, (std::vector<std::string>{"d", "e", "e"}))
      << "entries past the works found stay from before";
}

}  // namespace
