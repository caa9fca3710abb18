#pragma once
// AssetImage: the component at the root of a picture package's template:
// the picture's pieces in piece order (the order a work's history indexes)
// and the number model handed to it once loaded. The package binder adds it
// to every build (Bind, installed by the composition root).

#include <memory>
#include <vector>

#include "engine/object.h"
#include "engine/package/asset_package.h"

namespace engine {
class MeshRenderer;
}

namespace colouring {

class NumbersModel;

class AssetImage : public engine::Component {
 public:
  using Pieces = std::vector<engine::Handle<engine::MeshRenderer>>;

  // The pieces, by piece index.
  const Pieces& GetImages() const { return m_images; }
  const std::shared_ptr<NumbersModel>& NumberModelPtr() const { return m_numberModel; }
  void NumberModelPtr(std::shared_ptr<NumbersModel> model) { m_numberModel = std::move(model); }

  // The package binder: an AssetImage on the build's root holding its pieces.
  static void Bind(const engine::package::PictureData& data, engine::PictureObjects& objects);

 private:
  Pieces m_images;
  std::shared_ptr<NumbersModel> m_numberModel;
};

}  // namespace colouring
