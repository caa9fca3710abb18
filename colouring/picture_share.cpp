/*
 * Stores the work passed to UIShare and finishes at once; the other tasks complete immediately,
 * and the two value helpers return a constant "0" and empty arguments.
 */
#include "colouring/picture_share.h"

namespace colouring {

engine::Task<void> PictureShare::UIShare(works::WorkDataPtr workData) {
  m_workData = std::move(workData);
  co_return;
}
engine::Task<void> PictureShare::Run() { co_return; }
engine::Task<void> PictureShare::SharePhotoVideoCallback(platform::ActionSheetResult) { co_return; }
void PictureShare::CopyHashtagText() {}
std::string PictureShare::ProgressBucket(std::size_t, std::int32_t) { return "0"; }
platform::EventArgs PictureShare::GetDictionary(const works::WorkDataPtr&) { return {}; }

}  // namespace colouring
