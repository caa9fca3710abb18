/*
 * Stores material properties under small integer ids and resolves them into the shading used for
 * drawing. Shader hands out the ids from one table shared by the process and guarded by a mutex. A
 * PropertySet keeps id and value pairs and reports each change through detail::NoteChange, which
 * lets Graphics tell whether a frame has to be drawn again. ResolveShading merges an optional
 * block over an optional material and fills the gaps with defaults.
 */
#include "engine/render/material.h"

#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/render/texture.h"

namespace engine {
namespace {

// The two containers mirror each other: names[id] is the string whose entry in ids is id. Entries
// are not removed, so an id stays valid for the whole run.
struct PropertyNames {
  std::mutex mutex;
  std::unordered_map<std::string, int> ids;
  std::vector<std::string> names;
};

PropertyNames& Names() {
  static PropertyNames names;
  return names;
}

}  // namespace

int Shader::PropertyToID(std::string_view name) {
  auto& n = Names();
  std::lock_guard lock(n.mutex);
  // The new id is the table's size before the name is added: the first name gets 0, the second 1,
  // and a repeated name gets its old id. Ids depend on the order of first use, so they must not be
  // saved or shared between runs.
  auto [it, inserted] = n.ids.try_emplace(std::string(name), static_cast<int>(n.names.size()));
  if (inserted) n.names.emplace_back(name);
  return it->second;
}

std::string_view Shader::PropertyName(int id) {
  auto& n = Names();
  std::lock_guard lock(n.mutex);
  if (id < 0 || id >= static_cast<int>(n.names.size())) return {};
  return n.names[static_cast<std::size_t>(id)];
}

int Shader::ColorId() {
  // Kept in a static, so the table is locked and searched only on the first call.
  static const int id = PropertyToID("_Color");
  return id;
}
int Shader::MainTexId() {
  static const int id = PropertyToID("_MainTex");
  return id;
}
int Shader::IsHoverId() {
  static const int id = PropertyToID("_IsHover");
  return id;
}
int Shader::HoverColorId() {
  static const int id = PropertyToID("_HoverColor");
  return id;
}
int Shader::TransparencyId() {
  static const int id = PropertyToID("_Transparency");
  return id;
}

// ---------------------------------------------------------------- PropertySet

void PropertySet::Set(int id, Value v) {
  // Counted even when the new value equals the old one, so setting a property every frame keeps
  // frames from being still.
  detail::NoteChange();
  // Replacing in place keeps at most one entry per id, which the finders rely on when they stop at
  // the first match. The new value may have another type than the old one.
  for (auto& [key, value] : m_values)
    if (key == id) {
      value = std::move(v);
      return;
    }
  m_values.emplace_back(id, std::move(v));
}

// Null means that the id is missing or that it holds another type. The pointer goes into the list,
// so a later Set can invalidate it or change what it points to.
const Color* PropertySet::FindColor(int id) const {
  for (const auto& [key, value] : m_values)
    if (key == id) return std::get_if<Color>(&value);
  return nullptr;
}

const float* PropertySet::FindFloat(int id) const {
  for (const auto& [key, value] : m_values)
    if (key == id) return std::get_if<float>(&value);
  return nullptr;
}

// The result can be non-null and still point to an empty shared_ptr, which means that the texture
// was explicitly set to null.
const std::shared_ptr<Texture>* PropertySet::FindTexture(int id) const {
  for (const auto& [key, value] : m_values)
    if (key == id) return std::get_if<std::shared_ptr<Texture>>(&value);
  return nullptr;
}

bool PropertySet::Has(int id) const {
  for (const auto& entry : m_values)
    if (entry.first == id) return true;
  return false;
}

// ---------------------------------------------------------------- Material

namespace {

Color DefaultColor(int id) {
  (void)id;
  return Color::white();
}
// Transparency multiplies the tint's alpha, so it has to default to 1; with 0 a material that
// never set it would be invisible.
float DefaultFloat(int id) { return id == Shader::TransparencyId() ? 1.0f : 0.0f; }

}  // namespace

Material::Material(ShaderKind shader, std::string name) : m_shader(shader), m_name(std::move(name)) {}

std::shared_ptr<Material> Material::Clone() const { return std::make_shared<Material>(*this); }

Color Material::GetColor(int id) const {
  const Color* c = m_props.FindColor(id);
  // A value of another type counts as unset, so a float stored under this id gives white.
  return c ? *c : DefaultColor(id);
}

float Material::GetFloat(int id) const {
  const float* f = m_props.FindFloat(id);
  return f ? *f : DefaultFloat(id);
}

std::shared_ptr<Texture> Material::GetTexture(int id) const {
  const auto* t = m_props.FindTexture(id);
  return t ? *t : nullptr;
}

bool Material::HasProperty(int id) const {
  // Every shader kind knows the common properties.
  return m_props.Has(id) || id == Shader::ColorId() || id == Shader::MainTexId() || id == Shader::IsHoverId() ||
         id == Shader::HoverColorId() || id == Shader::TransparencyId();
}

// ---------------------------------------------------------------- MaterialPropertyBlock

Color MaterialPropertyBlock::GetColor(int id, const Color& fallback) const {
  const Color* c = m_props.FindColor(id);
  // Unlike a Material, a block has no defaults of its own; the caller's fallback stands in for a
  // missing or differently typed value.
  return c ? *c : fallback;
}

float MaterialPropertyBlock::GetFloat(int id, float fallback) const {
  const float* f = m_props.FindFloat(id);
  return f ? *f : fallback;
}

std::shared_ptr<Texture> MaterialPropertyBlock::GetTexture(int id) const {
  const auto* t = m_props.FindTexture(id);
  return t ? *t : nullptr;
}

// ---------------------------------------------------------------- resolution

ResolvedShading ResolveShading(const Material* material, const PropertySet* block) {
  // Each property is looked up on its own, first in the block, then in the material, then in the
  // defaults. A block that sets only the hover flag therefore keeps the material's colours.
  auto color = [&](int id) -> Color {
    if (block)
      if (const Color* c = block->FindColor(id)) return *c;
    if (material)
      if (const Color* c = material->properties().FindColor(id)) return *c;
    return DefaultColor(id);
  };
  auto number = [&](int id) -> float {
    if (block)
      if (const float* f = block->FindFloat(id)) return *f;
    if (material)
      if (const float* f = material->properties().FindFloat(id)) return *f;
    return DefaultFloat(id);
  };
  ResolvedShading out;
  // Without a material the kind is VertexColor, so no texture is looked up below, even if the
  // block has one.
  out.shader = material ? material->shader() : ShaderKind::VertexColor;
  const bool hover = number(Shader::IsHoverId()) >= 0.5f;
  // Properties are floats, so the hover flag counts as on from 0.5. When it is off, a colour alpha
  // of 0.8 with a transparency of 0.25 ends as 0.2.
  out.tint = color(hover ? Shader::HoverColorId() : Shader::ColorId());
  // A hovered element (a selected colour's number) shows at full strength.
  if (!hover) out.tint.a *= std::clamp(number(Shader::TransparencyId()), 0.0f, 1.0f);
  if (out.shader == ShaderKind::Textured || out.shader == ShaderKind::Text) {
    const std::shared_ptr<Texture>* t = block ? block->FindTexture(Shader::MainTexId()) : nullptr;
    // The material is asked only if the block has no texture entry. A block entry that holds null
    // counts as found, so it hides the material's texture.
    if (!t && material) t = material->properties().FindTexture(Shader::MainTexId());
    if (t) out.texture = *t;
  }
  return out;
}

}  // namespace engine
