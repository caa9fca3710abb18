#pragma once
// The record of one package download: the server client writes its progress
// every half second and reads whether the download should stop.

#include "core/system_extends.h"
#include "engine/event.h"

namespace catalogue {

class LoadingStatus {
 public:
  // Raised on every write of Progress, also when the value did not change.
  engine::Event<float> OnChangedProgress;

  float Progress() const { return m_progress; }
  void SetProgress(float value);

  bool ShouldCancel() const { return m_shouldCancel; }
  void SetShouldCancel(bool value) { m_shouldCancel = value; }

 private:
  float m_progress = 0;
  bool m_shouldCancel = false;
};

}  // namespace catalogue
