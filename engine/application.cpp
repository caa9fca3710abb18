/*
 * Works out the run's folders once, while an ApplicationState is built, and then serves them along
 * with the pause, focus, low-memory and quit events. Helpers in the unnamed namespace read the
 * environment and probe the disk; they pass failures back as a fallback path or a log line. The
 * static Application functions hold no state of their own: each asks State() for the current App's
 * object and gives a fixed fallback when there is no App.
 */
#include "engine/application.h"

#include <cstdlib>
#include <system_error>

#include "engine/app.h"
#include "engine/log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// An environment variable that holds an absolute path, or empty.
fs::path EnvPath(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return {};
  fs::path p(v);
  // A relative value counts as unset, so the folders never hang on the directory the program was
  // started from.
  return p.is_absolute() ? p : fs::path{};
}

fs::path Home() {
  fs::path home = EnvPath("HOME");
  return home.empty() ? fs::temp_directory_path() : home;
}

fs::path ExecutableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path(ec) : exe.parent_path();
}

bool IsDir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// Works for a path that does not exist yet, and folds "." and ".." without following symlinks. On
// an error the path comes back as given.
fs::path Absolute(const fs::path& p) {
  std::error_code ec;
  fs::path a = fs::absolute(p, ec);
  return ec ? p : a.lexically_normal();
}

// A failure is logged and construction goes on, so the stored path may name a folder that does not
// exist.
void Ensure(const fs::path& dir, const char* what) {
  if (dir.empty()) return;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !IsDir(dir)) Log::Error(std::string("Application: cannot create the ") + what + " folder " +
                                    dir.string() + ": " + ec.message());
}

fs::path FindAssets() {
  const fs::path exeDir = ExecutableDir();
  if (IsDir(exeDir / "assets")) return exeDir / "assets";
  if (IsDir(exeDir / ".." / "share" / "zelvo" / "assets"))
    return (exeDir / ".." / "share" / "zelvo" / "assets").lexically_normal();
  // A build folder inside the source tree: the tree's assets/ next to its CMakeLists.txt.
  for (fs::path dir = exeDir; !dir.empty(); dir = dir.parent_path()) {
    std::error_code ec;
    // All three must be present, so an unrelated assets folder further up is not taken. For a
    // program in /src/build/bin the walk tries /src/build/bin, /src/build, then /src.
    if (IsDir(dir / "assets") && fs::is_regular_file(dir / "CMakeLists.txt", ec) && IsDir(dir / "engine"))
      return dir / "assets";
    // The parent of the root is the root itself, so without this break the loop would never end.
    if (dir == dir.root_path()) break;
  }
  const fs::path source = EnvPath("ZELVO_SOURCE_DIR");
  if (!source.empty() && IsDir(source / "assets")) return source / "assets";
  Log::Warning("Application: no assets folder found next to " + exeDir.string() + "; use --assets-dir");
  // This path does not exist either; it gives callers a definite place to name in their own
  // errors.
  return exeDir / "assets";
}

}  // namespace

ApplicationState::ApplicationState(const AppOptions& options) {
  if (!options.dataDir.empty()) {
    m_persistentDataPath = Absolute(options.dataDir);
    m_temporaryCachePath = m_persistentDataPath / "cache";
  } else {
    fs::path data = EnvPath("XDG_DATA_HOME");
    if (data.empty()) data = Home() / ".local" / "share";
    m_persistentDataPath = data / "zelvo";
    fs::path cache = EnvPath("XDG_CACHE_HOME");
    if (cache.empty()) cache = Home() / ".cache";
    m_temporaryCachePath = cache / "zelvo";
  }
  m_dataPath = ExecutableDir();
  m_streamingAssetsPath = options.assetsDir.empty() ? FindAssets() : Absolute(options.assetsDir);
  Ensure(m_persistentDataPath, "data");
  Ensure(m_temporaryCachePath, "cache");
  // Only a folder given in the options is reported here, since FindAssets has already warned when
  // its search found nothing.
  if (!IsDir(m_streamingAssetsPath) && !options.assetsDir.empty())
    Log::Warning("Application: the assets folder " + m_streamingAssetsPath.string() + " does not exist");
}

ApplicationState::~ApplicationState() = default;

void ApplicationState::NotifyPause(bool paused) {
  // Set before the event is raised, so a handler that reads isPaused() sees the new value.
  // Repeating the same value raises the event again.
  m_paused = paused;
  m_onPause.Invoke(paused);
}

void ApplicationState::NotifyFocus(bool focused) {
  m_focused = focused;
  m_onFocus.Invoke(focused);
}

void ApplicationState::NotifyQuit() { m_onQuit.Invoke(); }
void ApplicationState::NotifyLowMemory() { m_onLowMemory.Invoke(); }

// ---- facade ----

ApplicationState* Application::State() {
  App* app = App::Current();
  return app ? &app->Application() : nullptr;
}

std::string Application::persistentDataPath() {
  auto* s = State();
  return s ? s->persistentDataPath().string() : std::string{};
}
std::string Application::streamingAssetsPath() {
  auto* s = State();
  return s ? s->streamingAssetsPath().string() : std::string{};
}
std::string Application::temporaryCachePath() {
  auto* s = State();
  return s ? s->temporaryCachePath().string() : std::string{};
}
std::string Application::dataPath() {
  auto* s = State();
  return s ? s->dataPath().string() : std::string{};
}
NetworkReachability Application::internetReachability() {
  auto* s = State();
  return s ? s->internetReachability() : NetworkReachability::NotReachable;
}
RuntimePlatform Application::platform() {
  auto* s = State();
  // The same value a new ApplicationState starts with.
  return s ? s->platform() : RuntimePlatform::Android;
}
bool Application::isPaused() {
  auto* s = State();
  return s && s->isPaused();
}
bool Application::isFocused() {
  auto* s = State();
  return s ? s->isFocused() : false;
}

namespace {
template <class E>
E& Inert() {
  // One object per event type, so pause and focus share theirs. Clearing it on every call keeps
  // handlers added without an App from piling up.
  static E e;
  e.Clear();
  return e;
}
}  // namespace

Event<bool>& Application::OnPauseChanged() {
  auto* s = State();
  return s ? s->OnPauseChanged() : Inert<Event<bool>>();
}
Event<bool>& Application::OnFocusChanged() {
  auto* s = State();
  return s ? s->OnFocusChanged() : Inert<Event<bool>>();
}
Event<>& Application::OnLowMemory() {
  auto* s = State();
  return s ? s->OnLowMemory() : Inert<Event<>>();
}
Event<>& Application::OnQuitting() {
  auto* s = State();
  return s ? s->OnQuitting() : Inert<Event<>>();
}

void Application::Quit(int exitCode) {
  if (App* app = App::Current()) app->RequestQuit(exitCode);
}

}  // namespace engine
