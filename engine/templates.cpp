/*
 * Keeps a process-wide table from name to builder function and runs a builder on request.
 * Instantiate looks the name up, runs the builder inside a BuildScope, then attaches the result to
 * the parent, turning each failure into a logged error and a null result.
 */
#include "engine/templates.h"

#include <exception>
#include <map>

#include "engine/log.h"
#include "engine/object.h"

namespace engine {
namespace {

// The function-local static is created on first use, so other files may register during static
// initialisation. std::less<> lets find take a string_view without building a string.
std::map<std::string, Templates::Builder, std::less<>>& Registry() {
  static std::map<std::string, Templates::Builder, std::less<>> registry;
  return registry;
}

}  // namespace

void Templates::Register(std::string name, Builder builder) { Registry()[std::move(name)] = std::move(builder); }

void Templates::Unregister(std::string_view name) {
  auto& r = Registry();
  if (auto it = r.find(name); it != r.end()) r.erase(it);
}

bool Templates::Has(std::string_view name) { return Registry().find(name) != Registry().end(); }

std::shared_ptr<GameObject> Templates::Instantiate(std::string_view name, Transform* parent) {
  auto& r = Registry();
  auto it = r.find(name);
  if (it == r.end() || !it->second) {
    Log::Error("Instantiate: no template named \"" + std::string(name) + "\"");
    return nullptr;
  }
  const Builder builder = it->second;  // the builder may register templates itself
  std::shared_ptr<GameObject> object;
  // Declared after `object` and open until return, so SetParent below still runs inside the scope.
  BuildScope scope;
  try {
    object = builder();
  } catch (const std::exception& e) {
    Log::Exception("Instantiate \"" + std::string(name) + "\": " + e.what());
    return nullptr;
  } catch (...) {
    Log::Exception("Instantiate \"" + std::string(name) + "\": unknown exception");
    return nullptr;
  }
  if (!object) {
    Log::Error("Instantiate: the template \"" + std::string(name) + "\" built nothing");
    return nullptr;
  }
  if (parent) object->transform()->SetParent(parent, false);
  return object;
}

}  // namespace engine
