#pragma once
// The shader property ids the picture's pieces and numbers write, resolved once.

namespace colouring {

struct ShaderPropertyIds {
  // "_IsHover": 1 while the number's colour is selected.
  static int HoverId();
  // "_Color": the piece's overlay colour.
  static int ColorId();
  // "_Transparency": the number's fade, 0..1.
  static int TransparencyId();
};

}  // namespace colouring
