/*
 * Holds the cells' two shared events and answers two queries from a cell's state; the binding,
 * loading and lifecycle methods do nothing.
 */
#include "menu/model_ui.h"

#include "engine/slots.h"

namespace menu {
namespace {

// Kept in the World's slot, so all cells raise and subscribe to the same pair of events.
struct CellEvents {
  engine::Event<ModelUI*> beforeLoadLevel;
  engine::Event<std::string> deleteImage;
};
CellEvents& Events() { return engine::World().Get<CellEvents>(); }

}  // namespace

engine::Event<ModelUI*>& ModelUI::OnBeforeLoadLevel() { return Events().beforeLoadLevel; }
engine::Event<std::string>& ModelUI::OnDeleteImage() { return Events().deleteImage; }

ModelUI::ModelUI() = default;
ModelUI::~ModelUI() = default;

std::string ModelUI::ImageID() const { return m_work ? m_work->ImageID : std::string(); }

engine::Task<void> ModelUI::SetWork(works::WorkDataPtr, bool, engine::ui::ScrollRect*, bool) { co_return; }
void ModelUI::UpdateLoad(bool) {}
void ModelUI::Reinit(bool) {}
void ModelUI::Active(bool) {}
void ModelUI::BreakSaves() {}
int ModelUI::ImpressionsCount() const { return 0; }
void ModelUI::ImpressionsCount(int) {}
engine::Task<bool> ModelUI::LoadLevel() { co_return false; }
void ModelUI::StartWait() {}
void ModelUI::StopWait() {}
// A load passes the number it started with: one begun at call 4 is outdated once m_callCount is 5.
bool ModelUI::CheckLoadingOutoftime(std::int32_t callCount) const { return callCount != m_callCount; }
void ModelUI::SetModelsScroll(ModelsScroll*) {}
void ModelUI::Start() {}
void ModelUI::OnEnable() {}
void ModelUI::OnDisable() {}
void ModelUI::OnDestroy() {}

}  // namespace menu
