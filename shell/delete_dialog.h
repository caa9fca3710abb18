#pragma once
// DeleteImageDialog: the native action sheet behind a long press on the cell
// of a begun picture: restart the picture or delete its progress. Both clear
// the picture's progress and its cloud copy, then run the caller's action.
// Main thread only.

#include <functional>
#include <memory>

namespace works {
class WorkData;
}

namespace shell {

class DeleteImageDialog {
 public:
  // Shows the sheet for a begun work; nothing for a work with no filled piece.
  static void Show(std::shared_ptr<works::WorkData> work, std::function<void()> loadCallback,
                   std::function<void()> deleteCallback);

  // The work the sheet is about, until the next sheet.
  static std::shared_ptr<works::WorkData> CurrentWork();
};

}  // namespace shell
