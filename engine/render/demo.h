#pragma once
// A small scene that shows what the renderer draws: coloured vector art
// behind, mesh pieces in the middle (idle, highlighted, filled), outlines in
// front, a textured quad and a line of text, under one orthographic camera.

namespace engine {

class GameObject;

// Builds the scene in the active scene; returns its root object.
GameObject* BuildRenderDemo();

}  // namespace engine
