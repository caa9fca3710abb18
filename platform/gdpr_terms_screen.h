#pragma once
// GdprTermsScreen: the terms screen: its title, its message with the
// privacy-policy link and the accept button.

#include <string>

#include "engine/task.h"
#include "platform/gdpr_accept_screen.h"

namespace platform {

class GdprTermsScreen : public GdprAcceptScreen {
 public:
  void OnInit() override;
  // Deactivates 0.1 s later.
  void Hide() override;

 protected:
  void OnMessageClick(const std::string& linkId) override;

 private:
  engine::Task<void> HideLater();
};

}  // namespace platform
