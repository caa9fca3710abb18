#pragma once
// LanguagedText: on a text label, shows the text of a key (or a custom
// text) in the player's language, and shows it again whenever the
// localisation table is updated.

#include <memory>
#include <string>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/render/color.h"
#include "shell/localization_manager.h"
#include "shell/localize_keys.h"

namespace shell {

class LanguagedText : public engine::Component {
 public:
  LanguagedText() = default;

  // Set where the label is built.
  LocalizeKeys key{};
  std::string customText;      // shown instead of the key's text when not empty
  bool upper = false;          // the result in upper case
  std::string preText;         // put before the text (after it, right to left)
  std::string postText;        // put after the text (before it, right to left)
  bool highHashtags = false;   // hashtags in the label's colour, opaque
  bool boldToAlpha1 = true;    // bold spans in a more opaque label colour
  LocalizationManager::Format format = LocalizationManager::Format::None;
  bool formattedEnter = false;  // U+00B1 becomes a line break

  // Shows a custom text.
  void SetText(const std::string& text);
  // Shows a key's text (and forgets the custom text).
  void SetText(LocalizeKeys newKey);
  // Shows the text again; nothing happens without a text component.
  void UpdateText();

  // The text UpdateText puts on a label of this colour.
  std::string BuildText(const engine::Color& labelColor) const;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Subscription m_onUpdated;  // the localisation's table updates
};

}  // namespace shell
