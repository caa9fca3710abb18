/*
 * Plays a parsed script against the running app, step by step, until one fails or none is left.
 * PlayStep turns a step into injected input, calls on the app or a check, and lets time pass
 * through Frame, so waits and limits count frames and not real time. Start must come first: it
 * stores the script, picks the clock and subscribes to the log, whose lines wait-log steps search
 * later. Failures go through Fail, which logs the reason and keeps it in m_failure. Run wraps Play
 * with a screenshot writer and shuts the app down afterwards.
 */
#include "app/script_player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/composition.h"
#include "colouring/asset_image.h"
#include "colouring/game_manager.h"
#include "colouring/layer_image_item.h"
#include "colouring/layer_symbol_item.h"
#include "colouring/zoom_camera.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/camera.h"
#include "engine/scheduler.h"
#include "engine/slots.h"
#include "engine/task.h"
#include "shell/scene_tools.h"
#include "works/saved_works_list.h"
#include "works/work_data.h"
#include "engine/app.h"
#include "engine/application.h"
#include "engine/clock.h"
#include "engine/input/input_injector.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/render/graphics.h"
#include "engine/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace app {
namespace {

using engine::testing::InputInjector;
using script::Step;
using script::StepKind;

// The screen height in pixels: the graphics' when there are some.
float ScreenHeight() {
  if (const auto* graphics = engine::Graphics::Current()) return static_cast<float>(graphics->screenHeight());
  return engine::Input::screenSize().y;
}

// An object active in the hierarchy by its path of names from a root object.
engine::GameObject* FindByPath(const std::string& path) {
  const auto slash = path.find('/');
  // Without a slash, slash is npos and substr takes the whole path as the root's name.
  const std::string rootName = path.substr(0, slash);
  for (engine::GameObject* root : engine::AllRootObjects()) {
    // Several roots can share a name, so a root that lacks the child, or whose match is inactive,
    // doesn't end the search; the next one is tried.
    if (!root || root->name() != rootName) continue;
    engine::GameObject* found = root;
    if (slash != std::string::npos) {
      engine::Transform* t = root->transform()->Find(std::string_view(path).substr(slash + 1));
      found = t ? t->gameObject() : nullptr;
    }
    if (found && !found->IsDestroyed() && found->activeInHierarchy()) return found;
  }
  return nullptr;
}

// A world point inside a piece: the centre of its mesh's largest triangle
// (a piece's own position need not lie on it); the position without a mesh.
engine::Vector3 PointInPiece(const colouring::LayerImageItem& piece) {
  const auto* filter = piece.gameObject()->GetComponent<engine::MeshFilter>();
  const engine::Mesh* mesh = filter ? filter->sharedMesh().get() : nullptr;
  if (!mesh) return piece.transform()->position();
  const auto& v = mesh->vertices();
  const auto& t = mesh->triangles();
  // Below any real area, so even a triangle of zero area replaces the fallback position set next.
  float best = -1;
  engine::Vector3 centre = piece.transform()->position();
  for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
    const auto a = static_cast<std::size_t>(t[i]), b = static_cast<std::size_t>(t[i + 1]),
               c = static_cast<std::size_t>(t[i + 2]);
    // Skips triangles that point past the vertex list instead of reading out of bounds.
    if (a >= v.size() || b >= v.size() || c >= v.size()) continue;
    // Twice the area in the mesh's own x and y; the factor doesn't matter for a comparison. For
    // (0,0), (4,0), (0,2) it is |4 * 2 - 0 * 0| = 8.
    const float area = std::abs((v[b].x - v[a].x) * (v[c].y - v[a].y) - (v[c].x - v[a].x) * (v[b].y - v[a].y));
    if (area <= best) continue;
    best = area;
    // The mean of the three corners lies inside the triangle, whatever the outline of the piece.
    // It is worked out in the mesh's space and then moved to world space.
    centre = piece.transform()->TransformPoint((v[a] + v[b] + v[c]) * (1.0f / 3.0f));
  }
  return centre;
}

// The screen point of a target (engine coordinates: origin bottom-left), or
// the reason there is none.
std::optional<engine::Vector2> ScreenPoint(const script::Target& target, std::string& why) {
  // Script points count y down from the top: on a screen 600 pixels high, y = 100 becomes 500.
  if (target.point) return engine::Vector2{target.point->x, ScreenHeight() - target.point->y};
  if (target.piece) {
    // Any link of this chain may be null, for instance when no picture scene is loaded, so one
    // check at the end covers them all.
    auto* game = colouring::GameManager::Instance();
    auto* picture = game ? game->Picture() : nullptr;
    auto* zoom = game ? game->ZoomCameraPtr() : nullptr;
    auto* camera = zoom ? zoom->CameraPtr() : nullptr;
    if (!picture || !camera) {
      why = "no picture is open";
      return std::nullopt;
    }
    const auto& pieces = picture->GetImages();
    const auto index = static_cast<std::size_t>(*target.piece);
    // Covers both an index past the end and an empty entry.
    auto* piece = index < pieces.size() ? pieces[index].get() : nullptr;
    if (!piece) {
      why = "the picture has no piece " + std::to_string(*target.piece);
      return std::nullopt;
    }
    const engine::Vector3 at = camera->WorldToScreenPoint(PointInPiece(*piece));
    return engine::Vector2{at.x, at.y};
  }
  engine::GameObject* object = FindByPath(target.path);
  if (!object) {
    why = "no active object at '" + target.path + "'";
    return std::nullopt;
  }
  auto* rect = dynamic_cast<engine::ui::RectTransform*>(object->transform());
  if (!rect) {
    why = "'" + target.path + "' has no RectTransform";
    return std::nullopt;
  }
  engine::Vector3 corners[4];
  rect->GetWorldCorners(corners);
  // The midpoint of two opposite corners is the centre, also when the rectangle is rotated.
  const engine::Vector3 centre = (corners[0] + corners[2]) * 0.5f;
  const auto* canvas = object->GetComponentInParent<engine::ui::Canvas>();
  // A nested canvas takes the camera of its root canvas. Without a canvas, the camera passed on is
  // null.
  const engine::Camera* camera = canvas && canvas->rootCanvas() ? canvas->rootCanvas()->eventCamera() : nullptr;
  return engine::ui::RectTransformUtility::WorldToScreenPoint(camera, centre);
}

// Six digits with red first, the form ParseColor reads: 255, 128, 0 gives "ff8000", where 128
// splits into 8 and 0. Alpha is left out.
std::string Hex(engine::Color32 c) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::uint8_t v : {c.r, c.g, c.b}) {
    out += digits[v >> 4];
    out += digits[v & 15];
  }
  return out;
}

// Kept in engine::World(), so that the list lives on after the OpenPicture call that made it.
struct OwnIndex {
  std::shared_ptr<works::SavedWorksList> index;
};

// Opens the catalogue picture `key` in the "Game" scene as the app does:
// the player's work of it, its package, the scene, the controller's Init.
engine::Task<void> OpenPicture(std::string key, std::shared_ptr<std::string> outcome) {
  // The app controller's index, or (while its start-up makes none) one of
  // the run's own, kept for the run.
  auto index = works::SavedWorksList::Instance();
  if (!index) {
    index = std::make_shared<works::SavedWorksList>();
    engine::World().Get<OwnIndex>().index = index;
    auto init = index->Init();
    co_await init;
  }
  // From here on, each way out writes a text to *outcome. It stays empty while the work goes on,
  // and that is how the waiting step knows it isn't finished.
  works::WorkDataPtr work = co_await index->WorkOfImageId(key);
  if (!work || !work->ImageInfo) {
    *outcome = "the catalogue has no picture '" + key + "'";
    co_return;
  }
  auto load = work->TryLoadTask();
  co_await load;
  // The load itself reports nothing here; a missing prefab afterwards is the sign that it failed.
  if (!work->AssetImagePrefab()) {
    *outcome = "the package of '" + key + "' did not load";
    co_return;
  }
  shell::SceneTools::LoadScene(shell::BuildScene::Game, true, true);
  // The scene's manager may not exist yet when LoadScene returns, and Init can't be called before
  // it does.
  auto placed = [] { return colouring::GameManager::Instance() != nullptr; };
  co_await engine::Until(placed);
  colouring::GameManager::Instance()->Init(work, "library");
  auto ready = [] {
    auto* game = colouring::GameManager::Instance();
    // A manager that has gone away also ends the wait; otherwise closing the scene during Init
    // would leave this task waiting for good. The line after the wait tells the two cases apart.
    return !game || game->IsInited();
  };
  co_await engine::Until(ready);
  *outcome = colouring::GameManager::Instance() ? "opened" : "the scene closed";
}

// True if any of the loaded scenes has exactly this name, since several can be loaded at once.
bool SceneLoaded(const std::string& name) {
  const auto scenes = engine::SceneManager::Get().LoadedScenes();
  return std::any_of(scenes.begin(), scenes.end(), [&](const engine::Scene& s) { return s.name == name; });
}

}  // namespace

std::shared_ptr<engine::Clock> ScriptPlayer::ClockFor(const engine::AppOptions& options) {
  // Null means no script was asked for, so no fixed clock is imposed on the app.
  if (options.script.empty()) return nullptr;
  // The run's fixed step, windowed too: frame N is always the same moment.
  return std::make_shared<engine::FixedStepClock>();
}

ScriptPlayer::ScriptPlayer(engine::App& app) : m_app(app), m_file(app.Options().script) {
  if (m_file.empty()) return;
  script::ParseResult parsed = script::Load(m_file);
  if (parsed.error) {
    std::ostringstream out;
    out << "script " << m_file.string();
    if (parsed.error->line > 0) out << ":" << parsed.error->line;
    out << ": " << parsed.error->message;
    engine::Log::Error(out.str());
    m_loaded = false;
    // Returns without Start, so after a bad script there are no steps and no log subscription.
    return;
  }
  Start(std::move(parsed.script));
}

// For a script already in memory. m_file stays empty, so Fail logs its messages without a file
// name.
ScriptPlayer::ScriptPlayer(engine::App& app, script::Script script, Screenshot screenshot)
    : m_app(app), m_screenshot(std::move(screenshot)) {
  Start(std::move(script));
}

void ScriptPlayer::Start(script::Script script) {
  m_script = std::move(script);
  m_hasScript = true;
  // Null unless the app runs on a FakeClock. Frame picks its way of advancing by this pointer.
  m_clock = dynamic_cast<engine::testing::FakeClock*>(&m_app.GetClock());
  // The callback holds this, so the player must stay at the same address while subscribed. Lines
  // are gathered from here on, which lets a wait-log find a message logged by an earlier step.
  m_logSubscription = engine::Log::OnMessage().Subscribe(
      [this](engine::LogType, const std::string& message, const std::string&) {
        // LogHas takes the same lock, so a message logged on another thread can't change the list
        // during a search.
        std::lock_guard lock(m_logMutex);
        m_log.push_back(message);
      });
}

ScriptPlayer::~ScriptPlayer() = default;

int ScriptPlayer::Run(const Game& game) {
  // Holds game by reference and stays in m_screenshot after Run returns, so game must outlive any
  // later use of it.
  m_screenshot = [&game](const std::filesystem::path& file) { return game.WriteScreenshot(file); };
  const int code = Play();
  // Runs after success and failure alike; the exit code, 0 or 1, was settled before it.
  m_app.Shutdown();
  return code;
}

int ScriptPlayer::Play() {
  m_failure.clear();
  const auto& steps = m_script.steps;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (!PlayStep(steps[i])) return 1;
    // A quit during the last step is fine, so a script may end by closing the app. With steps left
    // it is a failure, reported on the line of the next step, which was not played.
    if (m_app.QuitRequested() && i + 1 < steps.size()) {
      Fail(steps[i + 1], "the app quit before this step");
      return 1;
    }
  }
  return 0;
}

void ScriptPlayer::Frame() {
  if (!m_clock) {
    m_app.Step();  // the run's own fixed step, after the work of earlier frames
    return;
  }
  // The clock moves first, so that the frame sees 1/60 s more than the one before.
  m_clock->Advance(script::kFrameSeconds);
  m_app.Frame();
}

bool ScriptPlayer::RunUntil(const std::function<bool()>& done, std::int64_t limit) {
  // Tested before any frame runs: a condition that already holds costs no time, and a limit of 0
  // still gets one test.
  if (done()) return true;
  // With a limit of 3 the condition is tested up to four times, once before and once after each
  // frame. A quit ends the wait early, after the test for that frame.
  for (std::int64_t i = 0; i < limit && !m_app.QuitRequested(); ++i) {
    Frame();
    if (done()) return true;
  }
  return false;
}

bool ScriptPlayer::Fail(const Step& step, const std::string& why) {
  m_failure = "line " + std::to_string(step.line) + ": " + why;
  engine::Log::Error("script " + (m_file.empty() ? std::string() : m_file.string() + " ") + m_failure);
  return false;
}

bool ScriptPlayer::LogHas(const std::string& text) {
  std::lock_guard lock(m_logMutex);
  for (std::size_t i = m_logRead; i < m_log.size(); ++i) {
    if (m_log[i].find(text) != std::string::npos) {
      m_logRead = i + 1;
      return true;
    }
  }
  return false;
}

bool ScriptPlayer::PlayStep(const Step& step) {
  std::string why;
  const auto limitText = [&] { return " within " + std::to_string(step.frames) + " frames"; };
  switch (step.kind) {
    case StepKind::Wait:
      // A quit cuts the wait short but still counts as success; Play then reports it if steps are
      // left.
      for (std::int64_t i = 0; i < step.frames && !m_app.QuitRequested(); ++i) Frame();
      return true;
    case StepKind::Tap: {
      // The target is resolved before any input is sent, so a failed tap leaves no touch held
      // down.
      const auto at = ScreenPoint(step.from, why);
      if (!at) return Fail(step, why);
      InputInjector::TouchDown(0, *at);
      // One frame runs with the finger down and one after it is lifted, so the app sees press and
      // release in separate frames.
      Frame();
      InputInjector::TouchUp(0, *at);
      Frame();
      return true;
    }
    case StepKind::Drag: {
      const auto from = ScreenPoint(step.from, why);
      if (!from) return Fail(step, why);
      // Both ends are fixed before the press, so an object that moves during the drag is not
      // followed.
      const auto to = ScreenPoint(step.to, why);
      if (!to) return Fail(step, why);
      InputInjector::TouchDown(0, *from);
      Frame();
      for (std::int64_t i = 1; i <= step.frames; ++i) {
        // Runs from 1/frames to 1: with 10 frames the moves are at 0.1, 0.2 and so on, and the
        // last is at the end point. With the press and the release the step takes frames + 2
        // frames.
        const float t = static_cast<float>(i) / static_cast<float>(step.frames);
        InputInjector::TouchMove(0, *from + (*to - *from) * t);
        Frame();
      }
      InputInjector::TouchUp(0, *to);
      Frame();
      return true;
    }
    case StepKind::Wheel: {
      if (step.from.point || !step.from.path.empty()) {
        const auto at = ScreenPoint(step.from, why);
        if (!at) return Fail(step, why);
        InputInjector::MouseMove(*at);
      }
      InputInjector::Wheel(step.delta);
      Frame();
      return true;
    }
    case StepKind::Key:
      InputInjector::KeyPress(step.key);
      Frame();
      Frame();
      return true;
    case StepKind::Pause:
      if (step.flag) {
        // Pausing drops focus first and then pauses; resuming undoes the two in reverse order. No
        // frame runs here, so a wait must follow if the app needs time to react.
        InputInjector::FocusLost();
        m_app.SetFocused(false);
        m_app.SetPaused(true);
      } else {
        m_app.SetPaused(false);
        m_app.SetFocused(true);
      }
      return true;
    case StepKind::Focus:
      // Only losing focus has an input event to inject; gaining it is just the app's own state.
      if (!step.flag) InputInjector::FocusLost();
      m_app.SetFocused(step.flag);
      return true;
    case StepKind::Message:
      engine::SendMessage(step.object, step.method, step.text);
      return true;
    case StepKind::Screenshot: {
      std::error_code ec;
      // The error code is ignored on purpose of the next line: if the folder could not be made,
      // writing the file fails and the step reports that.
      if (step.file.has_parent_path()) std::filesystem::create_directories(step.file.parent_path(), ec);
      if (!m_screenshot || !m_screenshot(step.file)) return Fail(step, "could not write " + step.file.string());
      return true;
    }
    case StepKind::WaitObject:
      if (!RunUntil([&] { return FindByPath(step.text) != nullptr; }, step.frames))
        return Fail(step, "no active object at '" + step.text + "'" + limitText());
      return true;
    case StepKind::WaitGone:
      // FindByPath sees active objects alone, so one that is switched off counts as gone, just
      // like a destroyed one.
      if (!RunUntil([&] { return FindByPath(step.text) == nullptr; }, step.frames))
        return Fail(step, "'" + step.text + "' still active" + limitText());
      return true;
    case StepKind::WaitScene:
      if (!RunUntil([&] { return SceneLoaded(step.text); }, step.frames))
        return Fail(step, "scene '" + step.text + "' not loaded" + limitText());
      return true;
    case StepKind::Open: {
      // Shared with the task, which may still be running when this step gives up at its limit and
      // returns; a local string would then be gone when the task writes to it.
      auto outcome = std::make_shared<std::string>();
      engine::Forget(OpenPicture(step.text, outcome));
      if (!RunUntil([&] { return !outcome->empty(); }, step.frames))
        return Fail(step, "'" + step.text + "' not opened" + limitText());
      // Any text but "opened" is the reason for the failure and goes into the message as it is.
      if (*outcome != "opened") return Fail(step, *outcome);
      return true;
    }
    case StepKind::ColourAll: {
      // Each colour in display order is selected as a palette press selects
      // it, then each of its unfilled pieces is tapped until none is left.
      std::int64_t frames = 0;
      for (;;) {
        // Looked up again in every round, because the frames run by a tap may finish the picture
        // or close its scene.
        auto* game = colouring::GameManager::Instance();
        auto* picture = game ? game->Picture() : nullptr;
        if (!picture) return Fail(step, "no picture is open");
        // Compares the count with all the pieces coloured so far, so `colour 5` on a picture with
        // 3 done fills 2 more. A count of -1, from colour-all, skips this test.
        if (step.count >= 0 && picture->ItemsColoredCount() >= step.count) return true;
        colouring::LayerSymbolItem* colour = picture->GetNextSymbol(nullptr);
        if (!colour) return true;
        game->OnSelectedSymbol(colour);
        colouring::LayerImageItem* next = nullptr;
        for (const auto& item : colour->GetItems())
          if (auto* piece = item.get(); piece && !piece->IsComplete) {
            next = piece;
            break;
          }
        // Without a piece to tap, the loop could make no progress on this colour. The message
        // counts colours from 1, while Index starts at 0.
        if (!next) return Fail(step, "colour " + std::to_string(colour->Index + 1) + " has no piece left but is not finished");
        script::Target target;
        // Goes through ScreenPoint like a scripted `tap piece:N`, so the piece is hit inside its
        // largest triangle.
        target.piece = next->Index;
        const auto at = ScreenPoint(target, why);
        if (!at) return Fail(step, why);
        InputInjector::TouchDown(0, *at);
        Frame();
        InputInjector::TouchUp(0, *at);
        Frame();
        frames += 2;
        // Also ends the loop when taps fill nothing. At two frames a tap, a limit of 10 allows
        // five taps, and a sixth fails the step.
        if (frames > step.frames) return Fail(step, "the picture is not coloured" + limitText());
      }
    }
    case StepKind::WaitLog:
      if (!RunUntil([&] { return LogHas(step.text); }, step.frames))
        return Fail(step, "no log line with '" + step.text + "'" + limitText());
      return true;
    case StepKind::FileExists:
    case StepKind::FileMissing:
    case StepKind::FileContains: {
      const std::filesystem::path file = m_app.Application().persistentDataPath() / step.file;
      std::error_code ec;
      // With an error code, exists returns false instead of throwing, so a path that can't be
      // examined counts as missing.
      const bool exists = std::filesystem::exists(file, ec);
      if (step.kind == StepKind::FileMissing) {
        if (exists) return Fail(step, "data file " + step.file.string() + " exists");
        return true;
      }
      if (!exists) return Fail(step, "data file " + step.file.string() + " is missing");
      if (step.kind == StepKind::FileContains) {
        // Binary mode keeps the bytes as they were written, line ends included, so the text is
        // compared with the file's exact content.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (text.str().find(step.text) == std::string::npos)
          return Fail(step, "data file " + step.file.string() + " does not contain '" + step.text + "'");
      }
      return true;
    }
    case StepKind::Pixel: {
      const auto* graphics = engine::Graphics::Current();
      if (!graphics || graphics->screen().width() == 0) return Fail(step, "no frame has been drawn");
      const auto& screen = graphics->screen();
      const int x = static_cast<int>(step.from.point->x);
      // Script points count rows from the top and the screen image from the bottom: at a height of
      // 600, y = 0 is row 599 and y = 599 is row 0. Fractions are cut off by the cast.
      const int y = screen.height() - 1 - static_cast<int>(step.from.point->y);
      if (x < 0 || y < 0 || x >= screen.width() || y >= screen.height())
        return Fail(step, "point " + std::to_string(x) + "," + std::to_string(screen.height() - 1 - y) +
                              " is off the " + std::to_string(screen.width()) + "x" +
                              std::to_string(screen.height()) + " screen");
      const engine::Color32 seen = screen.At(x, y);
      // Alpha takes part only when the script gave eight digits; otherwise it adds no difference.
      const int alpha = step.flag ? std::abs(seen.a - step.color.a) : 0;
      // The largest difference in any one channel decides, not the sum. Against ff8000, a pixel of
      // 250, 128, 0 differs by 5 and fails at the default tolerance of 4, while 251, 128, 0
      // passes.
      const int diff = std::max({std::abs(seen.r - step.color.r), std::abs(seen.g - step.color.g),
                                 std::abs(seen.b - step.color.b), alpha});
      if (diff > step.tolerance)
        return Fail(step, "pixel " + std::to_string(x) + "," + std::to_string(screen.height() - 1 - y) + " is " +
                              Hex(seen) + ", expected " + Hex(step.color) + " within " +
                              std::to_string(step.tolerance));
      return true;
    }
  }
  // Each case above returns by itself, so this is reached only for a kind that has no case.
  return Fail(step, "unknown step");
}

}  // namespace app
