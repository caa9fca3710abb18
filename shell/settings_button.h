#pragma once
// A developer row of the settings window: its label and button, and the
// row's click as OnClicked with the row. SettingsButtonInfo describes a row
// to create.

#include <functional>
#include <string>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace shell {

class SettingsButton;

struct SettingsButtonInfo {
  std::string Text;
  bool IsEnabled = true;
  std::function<void(SettingsButton*)> Action;
};

class SettingsButton : public engine::Component {
 public:
  // Set by the row's template.
  engine::Handle<engine::ui::Text> m_text;
  engine::Handle<engine::ui::Button> m_button;

  engine::Event<SettingsButton*> OnClicked;

  engine::ui::Text* TextUI() const { return m_text.get(); }

 protected:
  void Awake() override {
    if (auto* button = m_button.get()) m_click = button->onClick.Subscribe([this] { OnClicked.Invoke(this); });
  }
  void OnDestroy() override { m_click.Reset(); }

 private:
  engine::Subscription m_click;
};

}  // namespace shell
