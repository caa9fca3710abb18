#pragma once
// A sample screen of the user interface: a title bar over a scroll view of
// a grid of picture cells (image, label, progress ring) with a tab bar at
// the bottom. Used to check the drawing by eye in a headless screenshot.

#include <memory>

#include "engine/object.h"

namespace engine::ui {

struct SampleScreenOptions {
  int cells = 24;
  int columns = 2;
  // Each cell's preview is its own photo-like picture of this size (a real
  // library's previews); 0: seven small pictures shared by all cells.
  int distinctPreviewSize = 0;
};

// Builds the screen (an overlay canvas, its scaler and an event system) in
// the active scene and returns the canvas object.
std::shared_ptr<GameObject> BuildSampleScreen(const SampleScreenOptions& options = {});

class RectTransform;
// The grid of cells of a sample screen (null when `root` is not one).
RectTransform* SampleScreenContent(GameObject* root);

}  // namespace engine::ui
