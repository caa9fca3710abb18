/*
 * Stores the progress before raising the event, so handlers reading Progress() see the new value.
 */
#include "catalogue/loading_status.h"

namespace catalogue {

void LoadingStatus::SetProgress(float value) {
  m_progress = value;
  core::SystemExtends::SafeInvoke(OnChangedProgress, value);
}

}  // namespace catalogue
