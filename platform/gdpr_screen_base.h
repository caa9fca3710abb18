#pragma once
// GdprScreenBase: the base of every consent screen: a title, a message with
// tappable links, and show and hide. Show runs OnInit once, then activates
// the screen; Hide deactivates it.

#include <string>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/ui/text.h"

namespace platform {

class OpenHyperlinks;

class GdprScreenBase : public engine::Component {
 public:
  engine::Handle<engine::ui::Text> _title;
  engine::Handle<OpenHyperlinks> _message;

  // Subscribes the message-click handler to the message's links.
  virtual void OnInit();
  virtual void Show();
  virtual void Hide();
  virtual void DisableButton() {}
  virtual void EnableWaitingState() {}

  bool IsInited() const { return _isInited; }
  bool IsDisabled() const { return m_disabled; }

 protected:
  // A tapped link of the message; nothing here.
  virtual void OnMessageClick(const std::string& linkId) { (void)linkId; }

  bool _isInited = false;
  bool m_disabled = false;

 private:
  engine::Subscription m_messageClick;
};

}  // namespace platform
