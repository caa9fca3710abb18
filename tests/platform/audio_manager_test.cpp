// Sound settings: the switches persist and are read by every new manager;
// one manager is kept; an audio button's click runs its own handlers.

#include "platform/audio_manager.h"

#include <gtest/gtest.h>

#include "core/app_data.h"
#include "engine/object.h"
#include "engine/player_prefs.h"
#include "platform/audio_button.h"
#include "tests/platform/platform_support.h"

namespace {

using platform::AudioManager;
using AudioTest = platform_test::PlatformTest;

// These tests change the stored preferences, the static switches and the manager components, then
// check that the three agree. A manager takes the switches from the preferences as it is added,
// and the setters write straight through to core::AppData. The first manager keeps the instance
// when another one appears. The button tests cover a press reaching a subscriber and a manager
// replacing plain buttons in place.
TEST_F(AudioTest, SwitchesAreReadFromThePreferencesAndPersist) {
  EXPECT_TRUE(AudioManager::SoundEnabled());
  EXPECT_TRUE(AudioManager::MusicEnabled());

  // Written past the manager's setters, so SoundEnabled can turn false below only if adding the
  // component reads the store.
  engine::PlayerPrefs::SetString("sounds", "0");
  auto first = engine::GameObject::Create("AudioManager");
  first->AddComponent<AudioManager>();
  EXPECT_FALSE(AudioManager::SoundEnabled());
  EXPECT_TRUE(AudioManager::MusicEnabled());

  AudioManager::SetMusicEnabled(false);
  AudioManager::SetSoundEnabled(true);
  EXPECT_FALSE(core::AppData::MusicEnabled());
  EXPECT_TRUE(core::AppData::SoundEnabled());

  // A second manager goes, and the switches are read again.
  engine::PlayerPrefs::SetString("sounds", "0");
  // Sound was switched on just above, so the false below comes from the stored "0", read although
  // this manager does not stay. Music stays off because its setter had stored that.
  auto second = engine::GameObject::Create("AudioManager2");
  second->AddComponent<AudioManager>();
  frames().RunFrames(1);
  EXPECT_TRUE(second->IsDestroyed());
  EXPECT_EQ(AudioManager::instance()->gameObject(), first.get());
  EXPECT_FALSE(AudioManager::SoundEnabled());
  EXPECT_FALSE(AudioManager::MusicEnabled());

  // The next run reads what this one stored.
  AudioManager::SetSoundEnabled(false);
  first.reset();
  second.reset();
  StopApp();
  StartApp();
  engine::GameObject::Create("AudioManager")->AddComponent<AudioManager>();
  EXPECT_FALSE(AudioManager::SoundEnabled());
  EXPECT_FALSE(AudioManager::MusicEnabled());
}

TEST_F(AudioTest, AudioButtonRunsItsOwnHandlers) {
  auto object = engine::GameObject::Create("Button");
  auto* button = object->AddComponent<platform::AudioButton>();
  int clicks = 0;
  auto subscription = button->onClick.Subscribe([&] { ++clicks; });
  frames().RunFrames(1);  // Start
  button->Press();
  EXPECT_EQ(clicks, 1);
}

TEST_F(AudioTest, UpdateButtonsTurnsPlainButtonsIntoAudioButtons) {
  auto root = engine::GameObject::Create("Panel");
  auto plain = engine::GameObject::Create("Play", root->transform());
  plain->AddComponent<engine::ui::Button>();
  auto already = engine::GameObject::Create("Back", root->transform());
  auto* kept = already->AddComponent<platform::AudioButton>();
  auto* manager = engine::GameObject::Create("AudioManager")->AddComponent<AudioManager>();

  engine::LogCapture log;
  manager->UpdateButtons();
  // The button is looked up again because the old component is gone. A count of one straight after
  // the call, with no frame run, shows that the swap is immediate.
  EXPECT_NE(dynamic_cast<platform::AudioButton*>(plain->GetComponent<engine::ui::Button>()), nullptr);
  EXPECT_EQ(plain->GetComponents<engine::ui::Button>().size(), 1u);
  EXPECT_EQ(already->GetComponent<engine::ui::Button>(), kept);
  EXPECT_TRUE(log.Contains(engine::LogType::Log, "Updated: Panel/Play"));
  EXPECT_FALSE(log.Contains(engine::LogType::Log, "Updated: Panel/Back"));
}

}  // namespace
