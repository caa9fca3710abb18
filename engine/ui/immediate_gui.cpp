#include "engine/ui/immediate_gui.h"

#include "engine/render/texture.h"
#include "engine/slots.h"

namespace engine {

struct ImmediateGui::Impl {
  Event<> onGui;
  std::shared_ptr<Texture2D> font;
};

ImmediateGui::ImmediateGui() : m_impl(std::make_unique<Impl>()) {}
ImmediateGui::~ImmediateGui() = default;
ImmediateGui& ImmediateGui::Get() { return World().Get<ImmediateGui>(); }
Event<>& ImmediateGui::OnGUI() { return m_impl->onGui; }
bool ImmediateGui::Covers(Vector2) const { return false; }
bool ImmediateGui::Drawn() const { return false; }
void ImmediateGui::RunPass() {}
ImGuiContext* ImmediateGui::Context() const { return nullptr; }
const std::shared_ptr<Texture2D>& ImmediateGui::FontTexture() const { return m_impl->font; }
void ImmediateGui::Draw(const ImDrawData&, RenderContext&, const std::shared_ptr<Texture2D>&) {}

}  // namespace engine
