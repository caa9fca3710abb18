#pragma once
// Shared by the device-side tests: a fresh headless App per test over a
// folder of its own, listeners that record the answers they are sent, and
// a desktop host over the App's data folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/object.h"
#include "native/desktop_host.h"
#include "native/desktop_modules.h"
#include "tests/support/app_fixture.h"

namespace native_test {

// Records every message it is sent as "<method>:<text>", and the thread.
class Listener : public engine::Component {
 public:
  explicit Listener(std::vector<std::string> methods) : m_methods(std::move(methods)) {}
  std::vector<std::string> got;
  std::vector<std::thread::id> threads;

 protected:
  void Awake() override {
    for (const std::string& m : m_methods)
      RegisterMessage(m, [this, m](const std::string& text) {
        got.push_back(m + ":" + text);
        threads.push_back(std::this_thread::get_id());
      });
  }

 private:
  std::vector<std::string> m_methods;
};

// True when `text` has the shape: '9' stands for a digit, 'x' for a
// lowercase hex digit, anything else for itself.
inline bool HasShape(std::string_view text, std::string_view shape) {
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    const bool ok = shape[i] == '9' ? digit : shape[i] == 'x' ? digit || (c >= 'a' && c <= 'f') : c == shape[i];
    if (!ok) return false;
  }
  return true;
}
inline constexpr std::string_view kUtcShape = "9999-99-99T99:99:99Z";

class NativeTest : public zelvo_test::AppTest {
 public:
  NativeTest() : zelvo_test::AppTest("zelvo-native", /*quiet=*/true) {}

  // A scene object named `name` whose listener takes `methods`.
  Listener* Listen(const std::string& name, std::vector<std::string> methods) {
    m_objects.push_back(engine::GameObject::Create(name));
    return m_objects.back()->AddComponent<Listener>(std::move(methods));
  }

  // A desktop host over the App's data folder, installed.
  std::shared_ptr<native::DesktopHost> Desktop(
      const std::function<void(native::DesktopOptions&)>& adjust = nullptr) {
    native::DesktopOptions options = native::DesktopOptions::For(app());
    if (adjust) adjust(options);
    auto host = std::make_shared<native::DesktopHost>(options);
    native::InstallHost(host);
    return host;
  }

  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void Write(const std::filesystem::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
  }

 protected:
  void TearDown() override {
    m_objects.clear();
    zelvo_test::AppTest::TearDown();
  }

 private:
  std::vector<std::shared_ptr<engine::GameObject>> m_objects;
};

}  // namespace native_test
