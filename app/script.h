#pragma once
// A scripted session: timed input and checkpoints, one step per line (the
// format is described in docs/script-format.md). Parsing turns the text into
// steps and reports the first bad line; app/script_player.h plays them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"
#include "engine/math.h"
#include "engine/render/color.h"

namespace app::script {

// Every frame of a scripted run is this long.
inline constexpr double kFrameSeconds = 1.0 / 60.0;

// A place on the screen: a point (pixels, origin top-left, y down, as in a
// screenshot), a piece of the picture open in the colouring scene by its
// index ("piece:N"), or the centre of an object's rectangle, found by its path.
struct Target {
  std::optional<engine::Vector2> point;
  std::string path;          // when there is no point and no piece
  std::optional<int> piece;  // a piece index of the open picture
};

enum class StepKind {
  Wait,          // frames
  Tap,           // from
  Drag,          // from, to, frames
  Wheel,         // delta, from (optional: no point and no path)
  Key,           // key
  Pause,         // flag: paused
  Focus,         // flag: focused
  Message,       // object, method, text
  Screenshot,    // file
  WaitObject,    // text: path, frames: limit
  WaitGone,      // text: path, frames: limit
  WaitScene,     // text: name, frames: limit
  WaitLog,       // text: substring, frames: limit
  FileExists,    // file
  FileMissing,   // file
  FileContains,  // file, text
  Pixel,         // from (a point), color, tolerance, flag: alpha checked
  Open,          // text: picture key, frames: limit
  ColourAll,     // frames: limit; count: pieces to fill (-1: all)
};

struct Step {
  int line = 0;
  StepKind kind = StepKind::Wait;
  Target from;
  Target to;
  std::int64_t frames = 0;
  engine::Vector2 delta;
  engine::KeyCode key = engine::KeyCode::None;
  bool flag = false;
  std::string object;
  std::string method;
  std::string text;
  std::filesystem::path file;
  engine::Color32 color;
  int tolerance = 0;
  std::int64_t count = -1;
};

struct Script {
  std::vector<Step> steps;
};

struct ParseError {
  int line = 0;  // 0: the file itself
  std::string message;
};

// The steps of a script, or the first error (its line and what is wrong).
struct ParseResult {
  Script script;
  std::optional<ParseError> error;
};
ParseResult Parse(std::string_view text);
// Reads and parses a file; an unreadable file is an error of line 0.
ParseResult Load(const std::filesystem::path& file);

// The object that deep links go to, and its method.
inline constexpr const char* kDeepLinkObject = "MainManager";
inline constexpr const char* kDeepLinkMethod = "OnOpenWithUrlNative";

}  // namespace app::script
