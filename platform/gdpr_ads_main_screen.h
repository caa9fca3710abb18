#pragma once
// GdprAdsMainScreen: the personalised-ads screen, sliding in from the right.

#include <string>

#include "engine/task.h"
#include "platform/gdpr_accept_screen.h"

namespace platform {

class GdprAdsMainScreen : public GdprAcceptScreen {
 public:
  void OnInit() override;
  // Slides in from the right over 0.1 s.
  void Show() override;

 protected:
  void OnMessageClick(const std::string& linkId) override;

 private:
  engine::Task<void> SlideIn();
};

}  // namespace platform
