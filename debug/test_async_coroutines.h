#pragma once
// Small components of the developer test scenes: TestAsyncCoroutines logs
// the scene time in whole seconds once a second, for as long as it lives;
// TestCompression does nothing; TestClass is a plain serialization test
// record.

#include <array>
#include <string>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/color.h"
#include "engine/task.h"

namespace debug {

class TestAsyncCoroutines : public engine::Component {
 protected:
  void Start() override;

 private:
  engine::Task<void> asdasd();
};

class TestCompression : public engine::Component {};

struct TestClass {
  std::string myString;
  engine::Handle<engine::GameObject> go;
  std::string go_id;
  engine::Vector3 somePosition;
  engine::Color color;
  std::array<int, 3> myArray{1, 2, 3};
};

}  // namespace debug
