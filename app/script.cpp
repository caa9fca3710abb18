/*
 * Turns script text into a list of steps, or into the first error with its line number. Load reads
 * a whole file and hands it to Parse, which cuts the text into lines; a line goes through Words
 * and then ParseStep, which looks up the rule for its first word and lets that rule fill a default
 * Step. The helpers throw Bad on malformed input and Parse catches it, so callers see an error
 * value instead of an exception. Nothing is carried from one line to the next except the line
 * count and the steps gathered so far.
 */
#include "app/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

namespace app::script {
namespace {

using Args = std::vector<std::string>;

// Thrown inside the parser only; Parse turns it into a ParseError.
struct Bad {
  // Carries no line number, since the helpers don't know it; Parse adds it when it catches this.
  std::string message;
};

// Splits a line into words: whitespace separates, double quotes group (with
// \" and \\ inside), and a word that starts with '#' begins a comment.
Args Words(std::string_view line) {
  Args words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    // A '#' counts only where a word would begin: in `tap A #b` the rest is dropped, but `tap A#b`
    // keeps "A#b" as one word, and a quoted "#b" is a word too.
    if (line[i] == '#') break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      // Tells a finished quote from one cut off by the end of the line. An empty pair of quotes is
      // finished and gives an empty word, so arguments can be empty strings.
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // The escaped character is consumed here, so an escaped quote can't end the word. A
        // backslash before any other character stays in the word as it is.
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) word += line[i++];
        else word += c;
      }
      if (!closed) throw Bad{"unterminated quote"};
      // Refuses "a"b, which would otherwise split into two words with no space between them. A
      // quote inside an unquoted word, as in a"b, is an ordinary character.
      if (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
        throw Bad{"a quoted word must be followed by a space"};
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

// The whole string has to be a number: "1.5x" and " 1" give nothing, because from_chars stops
// early or skips no spaces. It does accept "inf" and "nan", hence the isfinite check.
std::optional<double> Number(std::string_view s) {
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Splits at the first comma, so "1,2,3" fails: its second half "2,3" is not a number. "10,-5"
// gives {10, -5}.
std::optional<engine::Vector2> Pair(std::string_view s) {
  const auto comma = s.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto x = Number(s.substr(0, comma));
  const auto y = Number(s.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return engine::Vector2{static_cast<float>(*x), static_cast<float>(*y)};
}

// "30" is thirty frames, "0.5s" half a second (rounded to whole frames).
std::int64_t Duration(const std::string& s) {
  const bool seconds = !s.empty() && s.back() == 's';
  const auto value = Number(seconds ? std::string_view(s).substr(0, s.size() - 1) : std::string_view(s));
  // The bound applies to the number as written, before any conversion. Even 1e7 seconds is 6e8
  // frames, so the cast and the rounding below stay within 64 bits.
  if (!value || *value < 0 || *value > 1e7) throw Bad{"bad duration '" + s + "' (frames, or seconds with 's')"};
  if (!seconds && std::floor(*value) != *value) throw Bad{"bad duration '" + s + "': frames are whole"};
  // "0.01s" is 0.6 of a frame and becomes 1, while "0.005s" is 0.3 and becomes 0; a caller that
  // needs at least one frame must check for it.
  return seconds ? std::llround(*value / kFrameSeconds) : static_cast<std::int64_t>(*value);
}

// Refuses paths with an empty name in them, such as "/A", "A/" or "A//B", because a path is looked
// up name by name from a root object.
std::string CheckedPath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.back() == '/' || path.find("//") != std::string::npos)
    throw Bad{"bad object path '" + path + "'"};
  return path;
}

// The forms are tried in order: point, piece, then object path. So "-5,10" is a point although it
// starts with '-', and "A,B" is a path because its halves are not numbers.
Target ParseTarget(const std::string& s) {
  if (const auto point = Pair(s)) return Target{point, {}, {}};
  if (s.rfind("piece:", 0) == 0) {
    const std::string digits = s.substr(6);
    // Seven digits at most keep the value within int, so stoi below can't throw for range.
    if (digits.empty() || digits.size() > 7 || !std::all_of(digits.begin(), digits.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c)) != 0;
        }))
      throw Bad{"bad piece '" + s + "' (piece:N)"};
    return Target{std::nullopt, {}, std::stoi(digits)};
  }
  // Reports a mistyped point such as "12;30" at once instead of searching for an object of that
  // name. The price is that a path can't start with a digit or '-'.
  if (!s.empty() && (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-'))
    throw Bad{"bad point '" + s + "' (X,Y)"};
  return Target{std::nullopt, CheckedPath(s), {}};
}

engine::Vector2 ParsePoint(const std::string& s) {
  const auto point = Pair(s);
  if (!point) throw Bad{"bad point '" + s + "' (X,Y)"};
  return *point;
}

// A file of the data folder: relative, without "..".
std::filesystem::path DataFile(const std::string& s) {
  const std::filesystem::path p(s);
  // The player joins this path to the data folder, and joining an absolute path would replace the
  // folder altogether.
  if (s.empty() || p.is_absolute()) throw Bad{"bad data file '" + s + "' (a path inside the data folder)"};
  // Compares whole path parts, so "a/../b" is refused while a name such as "a..b" is accepted.
  for (const auto& part : p)
    if (part == "..") throw Bad{"bad data file '" + s + "': no '..'"};
  return p;
}

engine::Color32 ParseColor(const std::string& s) {
  if (s.size() != 6 && s.size() != 8) throw Bad{"bad colour '" + s + "' (RRGGBB or RRGGBBAA)"};
  // Alpha starts at 255, so six digits mean an opaque colour: "ff8000" gives 255, 128, 0, 255.
  std::uint8_t bytes[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i < s.size() / 2; ++i) {
    const auto [end, ec] = std::from_chars(s.data() + 2 * i, s.data() + 2 * i + 2, bytes[i], 16);
    // Both digits must be consumed: for "1g" from_chars succeeds on the "1" alone, and just the
    // end pointer shows it.
    if (ec != std::errc() || end != s.data() + 2 * i + 2) throw Bad{"bad colour '" + s + "' (RRGGBB or RRGGBBAA)"};
  }
  return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

// Takes the name by value because it is lowered in place; that makes key names case-insensitive,
// and error messages show the lowered form.
engine::KeyCode ParseKey(std::string name) {
  using engine::KeyCode;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const std::pair<const char*, KeyCode> kNamed[] = {
      {"escape", KeyCode::Escape}, {"back", KeyCode::Escape},       {"return", KeyCode::Return},
      {"enter", KeyCode::Return},  {"space", KeyCode::Space},       {"tab", KeyCode::Tab},
      {"backspace", KeyCode::Backspace}, {"delete", KeyCode::Delete}, {"up", KeyCode::UpArrow},
      {"down", KeyCode::DownArrow}, {"left", KeyCode::LeftArrow},   {"right", KeyCode::RightArrow},
      {"home", KeyCode::Home},     {"end", KeyCode::End},           {"pageup", KeyCode::PageUp},
      {"pagedown", KeyCode::PageDown}, {"shift", KeyCode::LeftShift}, {"ctrl", KeyCode::LeftControl},
      {"alt", KeyCode::LeftAlt}};
  for (const auto& [n, key] : kNamed)
    if (name == n) return key;
  // The cast relies on KeyCode giving letters and digits their lower-case character codes.
  if (name.size() == 1 && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9')))
    return static_cast<KeyCode>(name[0]);
  // A lone "f" was already taken as a letter above. "f5" becomes F1 + 4, which relies on F1 to F12
  // being consecutive; "f13" falls through to the error.
  if (name.size() >= 2 && name[0] == 'f') {
    int n = 0;
    const auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
    if (ec == std::errc() && end == name.data() + name.size() && n >= 1 && n <= 12)
      return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + n - 1);
  }
  throw Bad{"unknown key '" + name + "'"};
}

constexpr std::int64_t kDefaultLimit = 600;      // 10 s
// Two frames a tap: room for every piece of the largest picture, twice over.
constexpr std::int64_t kColourAllLimit = 20000;
constexpr std::int64_t kDefaultDragFrames = 10;  // 1/6 s
constexpr int kDefaultTolerance = 4;

// The argument counts leave out the step's name. ParseStep checks them before it calls fill, so
// fill may read the first minArgs arguments freely but must test the size before it reads an
// optional one.
struct StepRule {
  const char* name;
  std::size_t minArgs;
  std::size_t maxArgs;
  void (*fill)(Step& step, const Args& args);
};

std::int64_t LimitOr(const Args& a, std::size_t i) { return a.size() > i ? Duration(a[i]) : kDefaultLimit; }

// One line per step; documented in docs/script-format.md.
const StepRule kRules[] = {
    {"wait", 1, 1, [](Step& s, const Args& a) { s.kind = StepKind::Wait, s.frames = Duration(a[0]); }},
    {"tap", 1, 1, [](Step& s, const Args& a) { s.kind = StepKind::Tap, s.from = ParseTarget(a[0]); }},
    {"drag", 2, 3,
     [](Step& s, const Args& a) {
       s.kind = StepKind::Drag, s.from = ParseTarget(a[0]), s.to = ParseTarget(a[1]);
       s.frames = a.size() > 2 ? Duration(a[2]) : kDefaultDragFrames;
       // A short time such as "0.005s" rounds to zero frames; the touch would then go down and up
       // with no move between.
       if (s.frames < 1) throw Bad{"a drag lasts at least one frame"};
     }},
    {"wheel", 1, 2,
     [](Step& s, const Args& a) {
       s.kind = StepKind::Wheel, s.delta = ParsePoint(a[0]);
       // Without a target, from keeps neither point nor path, and the player sends the wheel
       // without moving the mouse first.
       if (a.size() > 1) s.from = ParseTarget(a[1]);
     }},
    {"key", 1, 1, [](Step& s, const Args& a) { s.kind = StepKind::Key, s.key = ParseKey(a[0]); }},
    {"back", 0, 0, [](Step& s, const Args&) { s.kind = StepKind::Key, s.key = engine::KeyCode::Escape; }},
    {"pause", 0, 0, [](Step& s, const Args&) { s.kind = StepKind::Pause, s.flag = true; }},
    {"resume", 0, 0, [](Step& s, const Args&) { s.kind = StepKind::Pause, s.flag = false; }},
    {"focus", 1, 1,
     [](Step& s, const Args& a) {
       if (a[0] != "on" && a[0] != "off") throw Bad{"focus takes 'on' or 'off'"};
       s.kind = StepKind::Focus, s.flag = a[0] == "on";
     }},
    {"message", 2, 3,
     [](Step& s, const Args& a) {
       s.kind = StepKind::Message, s.object = a[0], s.method = a[1];
       if (a.size() > 2) s.text = a[2];
     }},
    {"deeplink", 1, 1,
     [](Step& s, const Args& a) {
       s.kind = StepKind::Message, s.object = kDeepLinkObject, s.method = kDeepLinkMethod, s.text = a[0];
     }},
    {"screenshot", 1, 1, [](Step& s, const Args& a) { s.kind = StepKind::Screenshot, s.file = a[0]; }},
    {"wait-object", 1, 2,
     [](Step& s, const Args& a) { s.kind = StepKind::WaitObject, s.text = CheckedPath(a[0]), s.frames = LimitOr(a, 1); }},
    {"wait-gone", 1, 2,
     [](Step& s, const Args& a) { s.kind = StepKind::WaitGone, s.text = CheckedPath(a[0]), s.frames = LimitOr(a, 1); }},
    {"wait-scene", 1, 2,
     [](Step& s, const Args& a) { s.kind = StepKind::WaitScene, s.text = a[0], s.frames = LimitOr(a, 1); }},
    {"open", 1, 2, [](Step& s, const Args& a) { s.kind = StepKind::Open, s.text = a[0], s.frames = LimitOr(a, 1); }},
    {"colour-all", 0, 1, [](Step& s, const Args& a) { s.kind = StepKind::ColourAll, s.frames = a.empty() ? kColourAllLimit : Duration(a[0]); }},
    {"colour", 1, 1,
     [](Step& s, const Args& a) {
       s.kind = StepKind::ColourAll, s.count = Duration(a[0]), s.frames = kColourAllLimit;
       if (s.count < 1) throw Bad{"colour fills at least one piece"};
     }},
    {"wait-log", 1, 2,
     [](Step& s, const Args& a) {
       // An empty text is found in every string, so the step would pass on whatever line came
       // next.
       if (a[0].empty()) throw Bad{"wait-log needs some text"};
       s.kind = StepKind::WaitLog, s.text = a[0], s.frames = LimitOr(a, 1);
     }},
    {"assert-file", 2, 3,
     [](Step& s, const Args& a) {
       s.file = DataFile(a[1]);
       // The rule's range of 2 to 3 arguments covers all three forms, so the exact count is
       // checked here for the form chosen.
       if (a[0] == "contains" && a.size() == 3) s.kind = StepKind::FileContains, s.text = a[2];
       else if (a[0] == "exists" && a.size() == 2) s.kind = StepKind::FileExists;
       else if (a[0] == "missing" && a.size() == 2) s.kind = StepKind::FileMissing;
       else throw Bad{"assert-file takes 'exists FILE', 'missing FILE' or 'contains FILE TEXT'"};
     }},
    {"assert-pixel", 2, 3,
     [](Step& s, const Args& a) {
       // ParsePoint throws unless it has a point, so from.point is set for this kind; the player
       // reads it without checking.
       s.kind = StepKind::Pixel, s.from = Target{ParsePoint(a[0]), {}, {}}, s.color = ParseColor(a[1]);
       s.flag = a[1].size() == 8;  // the alpha is checked too
       s.tolerance = kDefaultTolerance;
       if (a.size() > 2) {
         const auto t = Number(a[2]);
         if (!t || *t < 0 || *t > 255 || std::floor(*t) != *t) throw Bad{"bad tolerance '" + a[2] + "' (0 to 255)"};
         s.tolerance = static_cast<int>(*t);
       }
     }},
};

// Needs at least one word, which Parse ensures by skipping blank lines and comments.
Step ParseStep(const Args& words) {
  const std::string& name = words[0];
  for (const StepRule& rule : kRules) {
    if (name != rule.name) continue;
    const Args args(words.begin() + 1, words.end());
    if (args.size() < rule.minArgs || args.size() > rule.maxArgs) {
      std::ostringstream out;
      out << name << " takes " << rule.minArgs;
      // Gives, for example, "wheel takes 1 to 2 arguments, not 3", or "tap takes 1 argument, not
      // 0" when both bounds are equal.
      if (rule.maxArgs != rule.minArgs) out << " to " << rule.maxArgs;
      out << (rule.maxArgs == 1 ? " argument" : " arguments") << ", not " << args.size();
      throw Bad{out.str()};
    }
    // Starts from the defaults, so whatever a rule leaves alone keeps its header value, such as
    // count = -1.
    Step step;
    rule.fill(step, args);
    return step;
  }
  throw Bad{"unknown step '" + name + "'"};
}

}  // namespace

ParseResult Parse(std::string_view text) {
  ParseResult result;
  int line = 0;
  std::size_t start = 0;
  // With <= the empty rest after a final newline is visited as one more blank line, which does no
  // harm. At the last line end equals the size, so start passes it and the loop stops.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(start, end - start);
    // Lets files with CRLF line ends parse like those with LF.
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    // Counted before blank lines and comments are skipped, so the numbers match those in a text
    // editor.
    ++line;
    start = end + 1;
    try {
      const Args words = Words(content);
      if (words.empty()) continue;
      Step step = ParseStep(words);
      step.line = line;
      result.script.steps.push_back(std::move(step));
    } catch (const Bad& bad) {
      result.error = ParseError{line, bad.message};
      // Drops the steps parsed so far: a result with an error has no steps, and half a script
      // can't be played by mistake.
      result.script.steps.clear();
      return result;
    }
  }
  return result;
}

ParseResult Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::error_code ec;
  // On some systems a directory opens as a stream without an error, so it is tested separately;
  // the overload with an error code doesn't throw.
  if (!in || std::filesystem::is_directory(file, ec)) {
    ParseResult result;
    result.error = ParseError{0, "cannot read the script file"};
    return result;
  }
  std::ostringstream text;
  // An empty file sets the fail bit of text here, but str() is still empty, so the result is a
  // script without steps and no error.
  text << in.rdbuf();
  return Parse(text.str());
}

}  // namespace app::script
