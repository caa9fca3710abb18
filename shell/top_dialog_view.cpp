/*
 * Hands the key to the linked label; without one, nothing happens.
 */
#include "shell/top_dialog_view.h"

#include "shell/languaged_text.h"

namespace shell {

void TopDialogView::CallHidden() {
  if (auto* label = link.get()) label->SetText(key);
}

}  // namespace shell
