/*
 * Fills a consent screen once, on the first Show and before it becomes active, and passes taps on
 * its message links to the virtual OnMessageClick, so the derived screen decides what a link does.
 */
#include "platform/gdpr_screen_base.h"

#include "platform/open_hyperlinks.h"

namespace platform {

void GdprScreenBase::OnInit() {
  if (auto* message = _message.get())
    m_messageClick = message->OnHyperlinkClicked.Subscribe([this](const std::string& id) { OnMessageClick(id); });
}

void GdprScreenBase::Show() {
  if (!_isInited) {
    // Set before OnInit runs, so a Show called from inside OnInit does not run it again.
    _isInited = true;
    OnInit();
  }
  gameObject()->SetActive(true);
}

void GdprScreenBase::Hide() { gameObject()->SetActive(false); }

}  // namespace platform
