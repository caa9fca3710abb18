#pragma once
// TextRenderer: world-space text on a scene object.

#include <string>

#include "engine/render/render_context.h"
#include "engine/render/renderer.h"
#include "engine/render/text_layout.h"

namespace engine {

// World-space text on a scene object. Sizes are in font pixels (fontSize,
// the rect) scaled by characterSize world units per font pixel; glyphs are
// rendered at the size they take on screen, so text stays sharp at any zoom.
// The rect is centred on the object unless set.
class TextRenderer : public Renderer {
 public:
  const std::string& text() const { return m_text; }
  void SetText(std::string text) {
    m_text = std::move(text);
    m_dirty = true;
  }
  // fontSize, colour, alignment, wrapping and the rect; scaleFactor is the renderer's own.
  TextSettings& settings() {
    m_dirty = true;
    return m_settings;
  }
  const TextSettings& settings() const { return m_settings; }
  float characterSize() const { return m_characterSize; }
  void SetCharacterSize(float size) {
    m_characterSize = size;
    m_dirty = true;
  }

  void Render(RenderContext& context) override;

 private:
  std::string m_text;
  TextSettings m_settings;
  float m_characterSize = 0.01f;
  TextLayout m_layout;
  float m_layoutScale = 0;
  bool m_dirty = true;
};

}  // namespace engine
