#pragma once
// OpenUrl: a button that opens a link; with m_isFacebook set and the
// social network's app installed, its own link instead.

#include <string>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/ui/button.h"

namespace shell {

class OpenUrl : public engine::Component {
 public:
  // The application id the social network's app is installed under.
  static constexpr const char* kFacebookApp = "fb";

  // Set by the template.
  std::string m_url;
  bool m_isFacebook = false;
  std::string m_facebookLink;

  void OnClick();

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Handle<engine::ui::Button> m_joinButton;
  engine::Subscription m_click;
};

// Opens a link with the device's browser.
void OpenLink(const std::string& url);

}  // namespace shell
