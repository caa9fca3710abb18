#pragma once
// Tools::WindowsTestingTool: photographs a window in every supported
// language. For each locale it switches the texts, opens the window,
// waits for it to settle, captures the screen as
//   <data folder>/UIScreenshots/<window class>/<locale>.png
// and closes it; afterwards the device's language returns. A second run
// overwrites the files. Nothing in the game calls it: the "WindowScreenshots"
// test scene runs it over every window of the app.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/object.h"
#include "engine/task.h"
#include "shell/base_window.h"
#include "shell/windows_manager.h"

namespace debug::Tools {

class WindowsTestingTool {
 public:
  static constexpr const char* kFolder = "UIScreenshots";
  // Frames a window has to settle before its photograph, and after it.
  static constexpr int kSettleFrames = 6;
  static constexpr int kAfterFrames = 3;

  // Opens a window of class T once per supported locale and photographs
  // it; `asyncCallback` (may be empty) runs on each window before its
  // photograph. The photographs taken.
  template <class T>
  static engine::Task<int> TestWindow(std::function<engine::Task<void>(T*)> asyncCallback = {},
                                      std::string appendix = {}) {
    std::function<engine::Task<void>(shell::BaseWindow*)> callback;
    if (asyncCallback)
      callback = [asyncCallback](shell::BaseWindow* window) { return asyncCallback(static_cast<T*>(window)); };
    return TestWindow(T::ClassName, &Open<T>, std::move(callback), std::move(appendix));
  }

  // The same by class name, with the function that opens the window. The
  // photographs taken.
  static engine::Task<int> TestWindow(std::string uiTypeName, std::function<shell::BaseWindow*()> open,
                                      std::function<engine::Task<void>(shell::BaseWindow*)> asyncCallback,
                                      std::string appendix);

  // Every window class of the app, in turn. The photographs taken.
  static engine::Task<int> TestAllWindows();

  // Captures the screen into the window class's folder, named by the
  // current locale; `appendix` does not change the name. False (logged)
  // when the folder cannot be made or the capture fails.
  static bool MakeScreenShot(const std::string& uiTypeName, const std::string& appendix);
  // <data folder>/UIScreenshots/<uiTypeName>
  static std::filesystem::path FolderOf(std::string_view uiTypeName);

 private:
  template <class T>
  static shell::BaseWindow* Open() {
    auto* windows = shell::WindowsManager::Instance();
    return windows ? windows->OpenWindow<T>() : nullptr;
  }
};

// The test scene's runner: photographs every window when it starts and
// logs "Window screenshots: N taken" when done.
class WindowScreenshots : public engine::Component {
 public:
  bool Done() const { return m_done; }
  int Taken() const { return m_taken; }

 protected:
  void Start() override;

 private:
  engine::Task<void> Run();

  bool m_done = false;
  int m_taken = 0;
};

}  // namespace debug::Tools
