#pragma once
// Materials: a shader kind and named properties, shared between renderers;
// per-renderer values go in a MaterialPropertyBlock.
//
// Every shader kind reads these properties (a renderer's block first, then
// its material, then the default):
//   "_Color"         colour  tint                                     (white)
//   "_MainTex"       texture texture of the textured kinds             (none: white)
//   "_IsHover"       float   ≥ 0.5 tints with "_HoverColor" instead    (0)
//   "_HoverColor"    colour  tint while "_IsHover" is set              (white)
//   "_Transparency"  float   multiplies the alpha, 0..1, unless "_IsHover" is set (1)
// The kinds differ in what they start from:
//   VertexColor  vertex colour × tint
//   Tinted       tint alone (vertex colours ignored)
//   Textured     texture × vertex colour × tint
//   Text         vertex colour × tint, alpha × the texture's alpha (glyph masks)
// Everything is alpha blended; a fully transparent result draws nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/math.h"
#include "engine/render/color.h"

namespace engine {

namespace detail {
void NoteChange();  // engine/object.h
}  // namespace detail

class Texture;

enum class ShaderKind { VertexColor, Tinted, Textured, Text };

class Shader {
 public:
  // A stable id for a property name (the same name always gives the same id).
  static int PropertyToID(std::string_view name);
  static std::string_view PropertyName(int id);

  // Ids of the properties the shaders read.
  static int ColorId();
  static int MainTexId();
  static int IsHoverId();
  static int HoverColorId();
  static int TransparencyId();
};

// Named values: colours, floats and textures.
class PropertySet {
 public:
  using Value = std::variant<Color, float, std::shared_ptr<Texture>>;

  void SetColor(int id, const Color& c) { Set(id, c); }
  void SetFloat(int id, float v) { Set(id, v); }
  void SetInt(int id, int v) { Set(id, static_cast<float>(v)); }
  void SetTexture(int id, std::shared_ptr<Texture> t) { Set(id, std::move(t)); }

  const Color* FindColor(int id) const;
  const float* FindFloat(int id) const;
  // Null when not set; a set but empty texture gives a pointer to null.
  const std::shared_ptr<Texture>* FindTexture(int id) const;
  bool Has(int id) const;
  bool Empty() const { return m_values.empty(); }
  void Clear() { m_values.clear(); }

 private:
  void Set(int id, Value v);
  std::vector<std::pair<int, Value>> m_values;
};

// Property setters by id or by name, shared by materials and blocks.
class PropertyWriter {
 public:
  void SetColor(int id, const Color& c) { m_props.SetColor(id, c); }
  void SetColor(std::string_view name, const Color& c) { SetColor(Shader::PropertyToID(name), c); }
  void SetFloat(int id, float v) { m_props.SetFloat(id, v); }
  void SetFloat(std::string_view name, float v) { SetFloat(Shader::PropertyToID(name), v); }
  void SetInt(int id, int v) { m_props.SetInt(id, v); }
  void SetInt(std::string_view name, int v) { SetInt(Shader::PropertyToID(name), v); }
  void SetTexture(int id, std::shared_ptr<Texture> t) { m_props.SetTexture(id, std::move(t)); }
  void SetTexture(std::string_view name, std::shared_ptr<Texture> t) {
    SetTexture(Shader::PropertyToID(name), std::move(t));
  }

 protected:
  PropertySet m_props;
};

class Material : public PropertyWriter {
 public:
  explicit Material(ShaderKind shader = ShaderKind::VertexColor, std::string name = {});
  static std::shared_ptr<Material> Create(ShaderKind shader = ShaderKind::VertexColor, std::string name = {}) {
    return std::make_shared<Material>(shader, std::move(name));
  }
  // A copy with the same shader and properties.
  std::shared_ptr<Material> Clone() const;

  const std::string& name() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }
  ShaderKind shader() const { return m_shader; }
  void SetShader(ShaderKind shader) {
    m_shader = shader;
    detail::NoteChange();
  }

  // "_Color" and "_MainTex".
  Color color() const { return GetColor(Shader::ColorId()); }
  void SetColor(const Color& c) { SetColor(Shader::ColorId(), c); }
  using PropertyWriter::SetColor;
  std::shared_ptr<Texture> mainTexture() const { return GetTexture(Shader::MainTexId()); }
  void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture(Shader::MainTexId(), std::move(t)); }


  // Unset properties read as the shader defaults (see the top of this file).
  Color GetColor(int id) const;
  Color GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }
  float GetFloat(int id) const;
  float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
  std::shared_ptr<Texture> GetTexture(int id) const;
  std::shared_ptr<Texture> GetTexture(std::string_view name) const { return GetTexture(Shader::PropertyToID(name)); }
  bool HasProperty(int id) const;
  bool HasProperty(std::string_view name) const { return HasProperty(Shader::PropertyToID(name)); }

  const PropertySet& properties() const { return m_props; }

 private:
  ShaderKind m_shader;
  std::string m_name;
};

// Per-renderer overrides of material properties (copied in and out of a
// renderer).
class MaterialPropertyBlock : public PropertyWriter {
 public:

  // Unset: the given fallback.
  Color GetColor(int id, const Color& fallback = Color::clear()) const;
  Color GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }
  float GetFloat(int id, float fallback = 0) const;
  float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
  std::shared_ptr<Texture> GetTexture(int id) const;
  bool HasProperty(int id) const { return m_props.Has(id); }

  bool isEmpty() const { return m_props.Empty(); }
  void Clear() { m_props.Clear(); }
  const PropertySet& properties() const { return m_props; }
  void CopyFrom(const PropertySet& props) { m_props = props; }
};

// What a draw resolves from a material and a block.
struct ResolvedShading {
  ShaderKind shader = ShaderKind::VertexColor;
  Color tint = Color::white();  // hover colour when hovering, alpha × transparency
  std::shared_ptr<Texture> texture;
};
ResolvedShading ResolveShading(const Material* material, const PropertySet* block);

}  // namespace engine
